#pragma once
// The constants of the workbook format's layout parts: borders, fills, alignment, print setup,
// print names and panes. Shared by what writes them and what reads and moves them.

#include <string_view>
#include <vector>

namespace platform::sheet::detail::layout {

// Border side elements of a border, in the schema's order.
inline constexpr std::string_view border_sides[] = {"left", "right", "top", "bottom"};
inline const std::vector<std::string_view> border_order = {"left", "right", "top", "bottom",
                                                           "diagonal"};
inline constexpr std::string_view thin = "thin";
inline constexpr std::string_view medium = "medium";

inline constexpr std::string_view solid = "solid";

inline constexpr std::string_view horizontal = "horizontal";
inline constexpr std::string_view vertical = "vertical";
inline constexpr std::string_view wrap_text = "wrapText";
inline constexpr std::string_view horizontal_values[] = {"left", "center", "right"};
inline constexpr std::string_view vertical_values[] = {"top", "center", "bottom"};

inline constexpr int paper_a4 = 9;
inline constexpr std::string_view landscape = "landscape";
inline constexpr std::string_view portrait = "portrait";
// Children of sheetPr in the schema's order.
inline const std::vector<std::string_view> sheet_pr_order = {"tabColor", "outlinePr",
                                                             "pageSetUpPr"};
inline constexpr double cm_per_inch = 2.54;
// What a sheet may be scaled to: pages across, or percent.
inline constexpr int most_pages_wide = 100;
inline constexpr int least_scale = 10;
inline constexpr int most_scale = 400;
// Header and footer distances (inches) written with new margins.
inline constexpr double header_margin = 0.3;

// Workbook names the print setup of a sheet is kept under, one per sheet (localSheetId).
inline constexpr std::string_view print_area = "_xlnm.Print_Area";
inline constexpr std::string_view print_titles = "_xlnm.Print_Titles";

inline constexpr std::string_view frozen = "frozen";

}  // namespace platform::sheet::detail::layout
