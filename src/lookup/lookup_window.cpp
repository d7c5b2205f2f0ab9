/*
 * The fixed measure multiplies the letter width by the character count; Metrics falls back to it
 * when no measure is installed.
 */
#include "lookup/lookup_window.h"

#include "platform/basic/text.h"

namespace vz {

double FixedLookupMetrics::TextWidth(const std::string& text) const {
  return letter_ * static_cast<double>(text::Len(text));
}

const LookupMetrics& LookupWindow::Metrics() const {
  static const FixedLookupMetrics kFixed;
  return metrics_ ? *metrics_ : kFixed;
}

}  // namespace vz
