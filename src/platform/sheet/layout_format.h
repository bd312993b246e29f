#pragma once
// The constants of the workbook format's layout parts: borders, fills, alignment, print setup,
// print names and panes. Shared by what writes them and what reads and moves them.

#include <string_view>
#include <vector>

namespace platform::sheet::detail::layout {

// Border side elements of a border, in the schema's order.
inline constexpr std::string_view kBorderSides[] = {"left", "right", "top", "bottom"};
inline const std::vector<std::string_view> kBorderOrder = {"left", "right", "top", "bottom",
                                                           "diagonal"};
inline constexpr std::string_view kThin = "thin";
inline constexpr std::string_view kMedium = "medium";

inline constexpr std::string_view kSolid = "solid";

inline constexpr std::string_view kHorizontal = "horizontal";
inline constexpr std::string_view kVertical = "vertical";
inline constexpr std::string_view kWrapText = "wrapText";
inline constexpr std::string_view kHorizontalValues[] = {"left", "center", "right"};
inline constexpr std::string_view kVerticalValues[] = {"top", "center", "bottom"};

inline constexpr int kPaperA4 = 9;
inline constexpr std::string_view kLandscape = "landscape";
inline constexpr std::string_view kPortrait = "portrait";
// Children of sheetPr in the schema's order.
inline const std::vector<std::string_view> kSheetPrOrder = {"tabColor", "outlinePr", "pageSetUpPr"};
inline constexpr double kCmPerInch = 2.54;
// What a sheet may be scaled to: pages across, or percent.
inline constexpr int kMostPagesWide = 100;
inline constexpr int kLeastScale = 10;
inline constexpr int kMostScale = 400;
// Header and footer distances (inches) written with new margins.
inline constexpr double kHeaderMargin = 0.3;

// Workbook names the print setup of a sheet is kept under, one per sheet (localSheetId).
inline constexpr std::string_view kPrintArea = "_xlnm.Print_Area";
inline constexpr std::string_view kPrintTitles = "_xlnm.Print_Titles";

inline constexpr std::string_view kFrozen = "frozen";

}  // namespace platform::sheet::detail::layout
