#pragma once

#include "ui/Controls.h"

#include <span>
#include <vector>

// The controls of the application window as data: names with their indexes, captions, places in
// twips and their state when the window opens. The window builds itself from these tables and its
// test walks the same tables.
namespace kinmora::application {

// Object names of the tab control and of its four pages (containers of the tab tables).
inline constexpr const char* TabControl = "tabApplication";
inline constexpr const char* TabPage[4] = {
    "tabApplication.Tab(0)",
    "tabApplication.Tab(1)",
    "tabApplication.Tab(2)",
    "tabApplication.Tab(3)",
};
inline constexpr const char* TabCaption[4] = {
    "Personal Information",
    "Other Information",
    "Family Members",
    "Confinements",
};
// The tab of the family list: an extension applicant has none of his own.
inline constexpr int FamilyMembersTab = 2;

// Window client area and the tab control, in twips.
inline constexpr int WindowWidth = 11625;
inline constexpr int WindowHeight = 7725;
inline constexpr int TabLeft = 120, TabTop = 1470, TabWidth = 11415, TabHeight = 5835;

// The header above the tab control, the three buttons and the note strip below it.
std::span<const ControlDef> headerControls();
// The controls of one tab page, in the page's coordinates.
std::span<const ControlDef> tabControls(int tab);
// Every table in building order (header first, then tabs 0 to 3).
std::vector<std::span<const ControlDef>> allTables();

// The order of data entry (Enter moves like Tab): object names, first to last.
const std::vector<const char*>& tabOrder();

// The service history grids on the "Confinements" tab (page coordinates, twips): each grid inside
// its Frame6, the total below the outpatient grid.
struct TwipsBox
{
    int left, top, width, height;
};
inline constexpr TwipsBox ConfinementGridBox { 240, 360, 10920, 2160 };
inline constexpr TwipsBox OutPatientGridBox { 240, 3000, 10920, 1860 };
inline constexpr TwipsBox TotalAmountBox { 9120, 4920, 2040, 315 };

// Rows of fraHosp for an extension applicant: the primary member first, his name second, the
// applicant's own number third (tops in twips).
struct RowTop
{
    const char* name;
    int index;
    int top;
};
std::span<const RowTop> extensionRows();
inline constexpr int ExtensionHospLeft = 90;
inline constexpr int ExtensionNameLeft = 4080;
// A primary applicant's fraHosp shows only the hospital number row.
inline constexpr int PrimaryHospHeight = 580;

// Update: the two remaining buttons take the first two places.
inline constexpr int UpdateSaveTop = 240;
inline constexpr int UpdateCancelTop = 600;

// The place kept free for a button beside the applicant search of an extension application (the
// primary member's family list): right of the tab captions, under the three buttons.
inline constexpr int SpareButtonLeft = 10245, SpareButtonTop = 1410, SpareButtonWidth = 1275, SpareButtonHeight = 330;

} // namespace kinmora::application
