// LookupWindow: what the list window (Lib_FrmCons3) and the tree window have in common,
// as the lookup request and the Ui port see them.
//
// The lookup request fills the window's properties, asks the current Ui to show it
// modally (Ui::ShowLookup), and reads the results once the call returns. The Ui runs
// Form_Load when it shows the window and returns when the window has hidden itself
// (Hidden() true: confirmed or cancelled). The window's close box is Form_QueryClose.
//
// Geometry is in twips (1440 to the inch; 15 per pixel on a 96 dpi screen). How wide a
// text is in the window's font, and how wide the screen is, only the view can tell: it
// installs a LookupMetrics before the load. Without one the window measures with
// FixedLookupMetrics, the measure the scripted tests use.
#pragma once

#include <cstdint>
#include <string>

#include "lookup/coleccion.h"
#include "platform/basic/variant.h"

namespace vz {

class LookupMetrics {
 public:
  virtual ~LookupMetrics() = default;
  // Width of `text` in the window's font, in twips.
  virtual double TextWidth(const std::string& text) const = 0;
  // Width of the screen the window is shown on, in twips.
  virtual double ScreenWidth() const = 0;
};

// Every character the same width. Defaults: 120 twips a letter (8 pixels), a screen of
// 1280 pixels.
class FixedLookupMetrics : public LookupMetrics {
 public:
  explicit FixedLookupMetrics(double letterWidth = 120, double screenWidth = 19200)
      : letter_(letterWidth), screen_(screenWidth) {}
  double TextWidth(const std::string& text) const override;
  double ScreenWidth() const override { return screen_; }

 private:
  double letter_;
  double screen_;
};

// Windows key codes the lookup windows react to, and the shift-state bits.
namespace key {
constexpr int kBack = 8, kReturn = 13, kEscape = 27, kSpace = 32, kPageUp = 33, kPageDown = 34, kUp = 38,
              kDown = 40, kInsert = 45, kDelete = 46, kF1 = 112, kF5 = 116, kF12 = 123, kF24 = 135;
constexpr int kShiftMask = 1, kCtrlMask = 2, kAltMask = 4;
}  // namespace key

// Windows colour values: red in the low byte, then green, then blue.
namespace colour {
constexpr int32_t kWhite = 0xFFFFFF;
constexpr int32_t kCyan = 0xFFFF00;  // red 0, green 255, blue 255
inline int Red(int32_t c) { return c & 0xFF; }
inline int Green(int32_t c) { return (c >> 8) & 0xFF; }
inline int Blue(int32_t c) { return (c >> 16) & 0xFF; }
}  // namespace colour

class LookupWindow {
 public:
  LookupWindow() = default;
  virtual ~LookupWindow() = default;
  LookupWindow(const LookupWindow&) = delete;
  LookupWindow& operator=(const LookupWindow&) = delete;

  // Properties the lookup request sets before showing the window.
  std::string SQL;
  std::string CampoDevuelto;
  bool CheckBoxes = false;

  // Results the lookup request reads afterwards.
  Variant ValorDevuelto;
  ColeccionRef Valores;  // nullptr: no collection

  // The load event: run by the Ui when the window is shown.
  virtual void Form_Load() = 0;
  // The close box of the title bar.
  virtual void Form_QueryClose() = 0;
  // The window is being discarded.
  virtual void Form_Unload() {}

  // True once the window has hidden itself; the modal display then ends.
  bool Hidden() const { return hidden_; }

  // The measure the view installs (not owned); nullptr restores the fixed measure.
  void SetMetrics(const LookupMetrics* metrics) { metrics_ = metrics; }
  const LookupMetrics& Metrics() const;

 protected:
  void Hide() { hidden_ = true; }
  void Unhide() { hidden_ = false; }

 private:
  bool hidden_ = false;
  const LookupMetrics* metrics_ = nullptr;
};

}  // namespace vz
