#ifndef BRIMVALE_APP_WINDOW_LAYOUT_H_
#define BRIMVALE_APP_WINDOW_LAYOUT_H_

// The test window's controls as it was laid out, free of any toolkit: names, kinds, captions,
// positions in twips (1/1440 inch) and label fonts, in tab order. A window of any toolkit builds
// itself from this table.

#include <array>
#include <cstdint>
#include <string_view>

namespace brimvale {

// The client area in twips.
inline constexpr int32_t kClientWidthTwips = 15300;
inline constexpr int32_t kClientHeightTwips = 9915;

// At 96 dots per inch, 15 twips make one pixel.
inline constexpr int32_t kTwipsPerInch = 1440;

enum class ControlKind { kButton, kList, kLabel };

struct ControlSpec {
  const char* name;
  ControlKind kind;
  const char* caption;  // "&" marks the access key; labels filled at run time have ""
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
  double points;  // label font size (bold); 0 for the system's font
};

// Labels use bold "MS Sans Serif" in navy.
inline constexpr const char* kLabelFace = "MS Sans Serif";
inline constexpr uint8_t kLabelRed = 0;
inline constexpr uint8_t kLabelGreen = 0;
inline constexpr uint8_t kLabelBlue = 128;

// In tab order: labels take no focus, and "View Log File" has no action and is shown disabled.
inline constexpr std::array<ControlSpec, 13> kWindowControls = {{
    {"cmdExit", ControlKind::kButton, "E&xit", 13800, 9240, 1080, 480, 0},
    {"List1", ControlKind::kList, "", 285, 1215, 3660, 7860, 0},
    {"cmdStart", ControlKind::kButton, "&Start Test", 240, 255, 2325, 390, 0},
    {"cmdPrint", ControlKind::kButton, "View Log File", 3075, 240, 2325, 390, 0},
    {"Label1_0", ControlKind::kLabel, "cBusinessbasic init", 330, 945, 3225, 270, 8.25},
    {"List2", ControlKind::kList, "", 4200, 1215, 4980, 2010, 0},
    {"Label1_1", ControlKind::kLabel, "Linksfile contents", 4245, 945, 3225, 270, 8.25},
    {"List3", ControlKind::kList, "", 9480, 1200, 5340, 2010, 0},
    {"Label1_2", ControlKind::kLabel, "Line file contents", 9480, 960, 3225, 270, 8.25},
    {"Label1_3", ControlKind::kLabel, "Environment and System Information", 4200, 3480, 3225, 270,
     8.25},
    {"List4", ControlKind::kList, "", 4200, 3840, 10740, 5130, 0},
    {"Label2", ControlKind::kLabel, "", 360, 9360, 12735, 375, 9.75},
    {"lblOS", ControlKind::kLabel, "", 6840, 240, 7815, 375, 9.75},
}};

// The control of kWindowControls with this name, looked up while compiling: a name that is not in
// the table does not compile.
consteval const ControlSpec& WindowControl(std::string_view name) {
  for (const ControlSpec& spec : kWindowControls) {
    if (name == spec.name) return spec;
  }
  throw "not a control of the window";
}

}  // namespace brimvale

#endif  // BRIMVALE_APP_WINDOW_LAYOUT_H_
