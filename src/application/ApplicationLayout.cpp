/*
 * Declares the application window as constant tables of ControlDef rows. Each row gives the
 * control kind, object name, array index (-1 for a single control), caption or '|'-separated list
 * entries, position and size in twips relative to its parent, the parent's name, flags and, for
 * some boxes, a maximum length. One table covers the controls outside the tabs, and there is one
 * table for each of the four tab pages. A further table gives new tops for the hospital-number
 * rows of an extension application, and a fixed list gives the tab order. The accessors hand these
 * out as spans or by reference; none of them is ever changed.
 */
#include "application/ApplicationLayout.h"

namespace kinmora::application {

namespace {

using C = ControlDef;
// Short aliases keep each row on one line. Flags are bits and combine with |, as in RO | C::Bold
// or Hide | Red.
constexpr unsigned RO = C::ReadOnly;
constexpr unsigned Hide = C::Hidden;
constexpr unsigned Off = C::Disabled;
constexpr unsigned Red = C::Red;

// Boxes that only show what the database holds carry no maximum length: a maximum would cut a
// loaded text (a town with its province, a long company name), and nobody types into them.

constexpr const char* MemberName = "fraMemberName";
// Container names used by several rows are held once here, so each child names its parent with the
// same string as the container's own row.
constexpr const char* Hosp = "fraHosp";
// Frame2 is a panel, not a frame: it holds the note under the tab control, where Label2 "RED" at
// left 600 fills the gap in Label1's text.
constexpr const char* Note = "Frame2";

// Controls outside the tab pages: the applicant's identity, the hospital-number frame, the three
// buttons and the note panel. A row without a parent, such as the buttons, sits on the window
// itself. cmdSave starts disabled and the primary rows start hidden. optSex index 0 is M and 1 is
// F, the order showHeader relies on.
constexpr ControlDef Header[] = {
    { C::Frame, MemberName, -1, "", 90, 120, 6150, 1245 },
    { C::Label, "lblPatientName", 0, "Last Name", 120, 120, 1950, 225, MemberName, Red },
    { C::TextBox, "txtPatientName", 0, "", 120, 345, 1950, 315, MemberName, 0, 30 },
    { C::Label, "lblPatientName", 1, "First Name", 2130, 120, 1950, 225, MemberName, Red },
    { C::TextBox, "txtPatientName", 1, "", 2130, 345, 1950, 315, MemberName, 0, 30 },
    { C::Label, "lblPatientName", 2, "Middle Name", 4140, 120, 1890, 225, MemberName, Red },
    { C::TextBox, "txtPatientName", 2, "", 4140, 345, 1890, 315, MemberName, 0, 30 },
    { C::Label, "lblBirthDate", -1, "Birth Date", 120, 810, 900, 225, MemberName, Red },
    { C::TextBox, "txtBirthDate", -1, "", 1020, 765, 1500, 315, MemberName, RO },
    { C::Label, "lblAge", -1, "Age", 2640, 810, 420, 225, MemberName, Red },
    { C::TextBox, "txtAge", -1, "", 3060, 765, 600, 315, MemberName, RO },
    { C::Label, "lblSex", -1, "Gender", 3840, 810, 660, 225, MemberName, Red },
    { C::Option, "optSex", 0, "M", 4560, 780, 600, 285, MemberName },
    { C::Option, "optSex", 1, "F", 5220, 780, 600, 285, MemberName },

    // Designed with the applicant's number first; an extension applicant's rows are moved at opening.
    { C::Frame, Hosp, -1, "", 6210, 120, 4020, 1245 },
    { C::Label, "lblHospNum", -1, "Hospital #", 120, 240, 1500, 225, Hosp },
    { C::TextBox, "txtHospNum", -1, "", 1650, 180, 2250, 315, Hosp, RO | C::Bold },
    { C::Label, "lblPrimary", 0, "Primary Hospital #", 120, 555, 1500, 225, Hosp, Hide },
    { C::TextBox, "txtPrimary", 0, "", 1650, 510, 1950, 315, Hosp, Hide },
    // The primary search is started with Enter in txtPrimary(0); the button stays hidden.
    { C::Button, "cmdSearchPrimary", -1, "...", 3630, 510, 270, 315, Hosp, Hide },
    { C::Label, "lblPrimary", 1, "Primary Name", 120, 885, 1500, 225, Hosp, Hide | Red },
    { C::TextBox, "txtPrimary", 1, "", 1650, 840, 2250, 315, Hosp, Hide | RO },

    { C::Button, "cmdMainSearch", -1, "S&earch", 10245, 240, 1275, 360 },
    { C::Button, "cmdSave", -1, "&Save", 10245, 600, 1275, 360, nullptr, Off },
    { C::Button, "cmdCancel", -1, "&Cancel", 10245, 960, 1275, 360 },

    // The note under the tab control; the window puts "RED" over the gap left in Label1.
    { C::Panel, Note, -1, "", 90, 7290, 5895, 375 },
    { C::Label, "Label1", -1, "Text in           color can only be edited by the Medical Records", 120, 75, 5700, 225,
        Note },
    { C::Label, "Label2", -1, "RED", 600, 75, 420, 225, Note, Red | C::Bold },
};

// Each tab table parents its top frames to the page name that TabPage gives for the same index
// tabControls maps to that table.
constexpr const char* Page0 = TabPage[0];
// The personal frame's rows reach row(7) = 2790, whose 315-high box ends at 3105, inside the
// frame's height of 3300.
constexpr const char* Personal = "frmPersonalInfo";
constexpr const char* Phones = "Frame5";
constexpr const char* Work = "frmWorkInfo(2)";
constexpr const char* Health = "fraHealthcareRelatedInfo";
// fraThirdParty nests inside the healthcare frame, so its options take tops relative to it.
constexpr const char* ThirdParty = "fraThirdParty";

// Rows of the personal group: label at 150, box at 2520; box tops every 360 twips from 270.
constexpr int row(int n)
{
    // Example: row(4) = 270 + 4 × 360 = 1710. Rows restart at row(0) in each frame because tops
    // are relative to the parent, as the phones frame shows.
    return 270 + n * 360;
}
constexpr int lbl(int n)
{
    // A 225-high label beside a 315-high box is centred by half the difference, 45: lbl(4) = 1755
    // against a box top of 1710.
    return row(n) + 45;
}

// The personal tab. Boxes marked RO show master-file values; those without it (cellphone, email,
// office phone, fax, work street, barangay and zip code) are the ones readWindow sends back. The
// hidden txtZipcode(0) and cmdSearch(0) overlap the right end of the town box, as txtReligion and
// cmdSearch(2) overlap the religion box. listCode counts the list entries from 1, so '- Please
// Select -' is 1. OptHealthCare 0..4 take codes 1..5, and txtHealthCareID with its search button
// starts disabled.
constexpr ControlDef Tab0[] = {
    { C::Frame, Personal, -1, "", 120, 120, 5520, 3300, Page0 },
    { C::Label, "lblPersonal", 4, "Birth Place", 150, lbl(0), 2340, 225, Personal, Red },
    { C::TextBox, "txtPersonal", 4, "", 2520, row(0), 2850, 315, Personal, RO },
    { C::Label, "lblPersonal", 10, "Civil Status", 150, lbl(1), 2340, 225, Personal, Red },
    { C::TextBox, "txtPersonal", 10, "", 2520, row(1), 2850, 315, Personal, RO },
    { C::Label, "lblPersonal", 8, "House/St.#", 150, lbl(2), 2340, 225, Personal, Red },
    { C::TextBox, "txtPersonal", 8, "", 2520, row(2), 2850, 315, Personal, RO },
    { C::Label, "lblPersonal", 3, "Barangay", 150, lbl(3), 2340, 225, Personal, Red },
    { C::TextBox, "txtPersonal", 3, "", 2520, row(3), 2850, 315, Personal, RO },
    { C::Label, "lblPersonal", 0, "Town/Prov.", 150, lbl(4), 2340, 225, Personal, Red },
    { C::TextBox, "txtPersonal", 0, "", 2520, row(4), 2850, 315, Personal, RO },
    { C::TextBox, "txtZipcode", 0, "", 4500, row(4), 600, 315, Personal, Hide },
    { C::Button, "cmdSearch", 0, "...", 5100, row(4), 270, 315, Personal, Hide },
    { C::Label, "lblPersonal", 7, "Religion", 150, lbl(5), 2340, 225, Personal, Red },
    { C::TextBox, "txtPersonal", 7, "", 2520, row(5), 2850, 315, Personal, RO },
    { C::TextBox, "txtReligion", -1, "", 4500, row(5), 600, 315, Personal, Hide },
    { C::Button, "cmdSearch", 2, "...", 5100, row(5), 270, 315, Personal, Hide },
    { C::Label, "lblEducAttain", -1, "Highest Educational Attainment", 150, lbl(6), 2340, 225, Personal },
    { C::ComboBox, "cboEducAttain", -1,
        "- Please Select -|Not Applicable|Elementary|High School|Vocational|College|Doctorate|Masteral", 2520, row(6),
        2850, 315, Personal },
    { C::Label, "lblMonthlyIncome", -1, "Monthly Income Bracket", 150, lbl(7), 2340, 225, Personal },
    { C::ComboBox, "cboMonthlyIncome", -1,
        "- Please Select -|Not Applicable|Less than P 6,000|P 6,001 to P 10,000|P 10,001 to P 20,000|"
        "P 20,001 to P 40,000|P 40,001 to P 60,000|P 60,001 to P 80,000|P 80,001 to P 100,000|More than P 100,001",
        2520, row(7), 2850, 315, Personal },

    { C::Frame, Phones, -1, "", 120, 3480, 5520, 1410, Page0 },
    { C::Label, "lblPersonal", 6, "Home Phone #", 150, lbl(0), 2340, 225, Phones, Red },
    { C::TextBox, "txtPersonal", 6, "", 2520, row(0), 2850, 315, Phones, RO },
    { C::Label, "lblPersonal", 2, "Cellphone #", 150, lbl(1), 2340, 225, Phones },
    { C::TextBox, "txtPersonal", 2, "", 2520, row(1), 2850, 315, Phones },
    { C::Label, "lblPersonal", 9, "Email Address", 150, lbl(2), 2340, 225, Phones },
    { C::TextBox, "txtPersonal", 9, "", 2520, row(2), 2850, 315, Phones },

    { C::Frame, Work, -1, "Work/School Information", 5760, 120, 5520, 2520, Page0 },
    { C::Label, "lblPersonal", 5, "Occupation", 150, lbl(0), 1380, 225, Work, Red },
    { C::TextBox, "txtPersonal", 5, "", 1560, row(0), 3810, 315, Work, RO },
    { C::Label, "lblEmployer", 0, "Company Name", 150, lbl(1), 1380, 225, Work, Red },
    { C::TextBox, "txtEmployer", 0, "", 1560, row(1), 3810, 315, Work, RO },
    { C::Label, "lblEmployer", 1, "Office Phone #", 150, lbl(2), 1380, 225, Work },
    { C::TextBox, "txtEmployer", 1, "", 1560, row(2), 1560, 315, Work, 0, 50 },
    { C::Label, "lblEmployer", 4, "Fax #", 3240, lbl(2), 480, 225, Work },
    { C::TextBox, "txtEmployer", 4, "", 3720, row(2), 1650, 315, Work, 0, 50 },
    { C::Label, "lblEmployer", 2, "Building/St.#", 150, lbl(3), 1380, 225, Work },
    { C::TextBox, "txtEmployer", 2, "", 1560, row(3), 3810, 315, Work, 0, 50 },
    { C::Label, "lblEmployer", 3, "Barangay", 150, lbl(4), 1380, 225, Work },
    { C::TextBox, "txtEmployer", 3, "", 1560, row(4), 3810, 315, Work, 0, 50 },
    { C::Label, "lblPersonal", 1, "Town/Prov.", 150, lbl(5), 1380, 225, Work },
    { C::TextBox, "txtZipcode", 1, "", 1560, row(5), 900, 315, Work },
    { C::Button, "cmdSearch", 1, "...", 2490, row(5), 330, 315, Work },
    { C::TextBox, "txtPersonal", 1, "", 2850, row(5), 2520, 315, Work, RO },

    { C::Frame, Health, -1, "Healthcare Related Information", 5760, 2730, 5520, 2580, Page0 },
    { C::Option, "OptHealthCare", 0, "Self-Pay (Cash)", 150, 270, 2400, 255, Health },
    { C::Option, "OptHealthCare", 1, "Self-Pay (Credit Card)", 150, 540, 2400, 255, Health },
    { C::Option, "OptHealthCare", 2, "3rd Party (Company/Employer)", 2640, 270, 2760, 255, Health },
    { C::Option, "OptHealthCare", 3, "3rd Party (HMO)", 2640, 540, 2760, 255, Health },
    { C::Option, "OptHealthCare", 4, "3rd Party (Insurance)", 2640, 810, 2760, 255, Health },
    { C::TextBox, "txtHealthCareID", -1, "", 150, 1140, 1200, 315, Health, Off },
    { C::Button, "cmdSearch", 3, "...", 1380, 1140, 330, 315, Health, Off },
    { C::TextBox, "txtHealthCare", -1, "", 1740, 1140, 3630, 315, Health, RO },
    { C::Frame, ThirdParty, -1, "Coverage by 3rd party (if applicable)", 150, 1560, 5220, 870, Health },
    { C::Option, "OptThirdParty", 0, "Including dependents", 150, 360, 2400, 255, ThirdParty },
    { C::Option, "OptThirdParty", 1, "Excluding dependents", 2640, 360, 2400, 255, ThirdParty },
};

// Tab 1's containers. The reasons frame is the tallest, because it holds seven rows of check
// boxes.
constexpr const char* Page1 = TabPage[1];
constexpr const char* Emergency = "Frame1";
constexpr const char* MedHistory = "fraMEdHistory";
constexpr const char* Service = "fraService";
constexpr const char* Doctor = "FraPersonalDoctor";
constexpr const char* Reason = "fraReason";

// Rows of check boxes in the reasons group, every 280 twips from 240.
// The first row clears the frame's caption (at 240 "Caring Services" sat on its border).
constexpr int reasonRow(int n)
{
    // Example: reasonRow(6) = 330 + 6 × 270 = 1950, and the 255-high check box ends at 2205,
    // inside the frame's height of 2340. The specify boxes sit 15 higher and are 285 high, which
    // centres them on the check box.
    return 330 + n * 270;
}

// Check box indexes 0..6 and 0..12 are the positions of medicalHistory and reasons that
// showOtherInformation and readWindow use. Reasons 0..6 fill the left column and 7..12 the right,
// at the same rows. optUtilization takes codes 1..5 and optPersonalDoc codes 0..1. Each specify
// box starts disabled (Off) and is opened when stored text is loaded.
constexpr ControlDef Tab1[] = {
    // The emergency contact comes from the master file and no statement of the save writes it:
    // shown, not edited, so nothing a clerk types there is thrown away.
    { C::Frame, Emergency, -1, "In case of emergency, please contact", 120, 120, 5520, 1380, Page1 },
    { C::Label, "lblContact", 0, "Name", 150, 345, 1020, 225, Emergency, Red },
    { C::TextBox, "txtContact", 0, "", 1200, 300, 4170, 315, Emergency, RO },
    { C::Label, "lblContact", 1, "Address", 150, 705, 1020, 225, Emergency, Red },
    { C::TextBox, "txtContact", 1, "", 1200, 660, 4170, 315, Emergency, RO },
    { C::Label, "lblContact", 2, "Contact #", 150, 1065, 1020, 225, Emergency, Red },
    { C::TextBox, "txtContact", 2, "", 1200, 1020, 4170, 315, Emergency, RO },

    { C::Frame, MedHistory, -1, "Medical History", 120, 1560, 5520, 1290, Page1 },
    { C::CheckBox, "chkMedHistory", 0, "Asthma", 150, 270, 1700, 255, MedHistory },
    { C::CheckBox, "chkMedHistory", 1, "Breast Cancer", 150, 540, 1700, 255, MedHistory },
    { C::CheckBox, "chkMedHistory", 2, "Diabetes", 1920, 270, 1700, 255, MedHistory },
    { C::CheckBox, "chkMedHistory", 3, "Hypertension", 1920, 540, 1700, 255, MedHistory },
    { C::CheckBox, "chkMedHistory", 4, "Heart attack", 3690, 270, 1700, 255, MedHistory },
    { C::CheckBox, "chkMedHistory", 5, "Stroke", 3690, 540, 1700, 255, MedHistory },
    { C::CheckBox, "chkMedHistory", 6, "Other cancer, pls. specify", 150, 855, 2340, 255, MedHistory },
    { C::TextBox, "txtOtherMedHistory", -1, "", 2520, 825, 2850, 315, MedHistory, Off },

    { C::Frame, Service, -1, "Utilization of Outpatient Services", 5760, 120, 2880, 1680, Page1 },
    { C::Option, "optUtilization", 0, "More than once a month", 150, 270, 2640, 255, Service },
    { C::Option, "optUtilization", 1, "Every Month", 150, 540, 2640, 255, Service },
    { C::Option, "optUtilization", 2, "Every 3 Months", 150, 810, 2640, 255, Service },
    { C::Option, "optUtilization", 3, "Every 6 Months", 150, 1080, 2640, 255, Service },
    { C::Option, "optUtilization", 4, "Once a Year", 150, 1350, 2640, 255, Service },

    { C::Frame, Doctor, -1, "Another Personal Doctor", 8760, 120, 2520, 1680, Page1 },
    { C::Option, "optPersonalDoc", 0, "Yes", 150, 270, 1200, 255, Doctor },
    { C::Option, "optPersonalDoc", 1, "No", 150, 540, 1200, 255, Doctor },

    { C::Frame, Reason, -1, "Reason for Choosing Lumerra", 120, 2970, 11160, 2340, Page1 },
    { C::CheckBox, "chkReasonforChoosing", 0, "Caring Services", 150, reasonRow(0), 3600, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 1, "Price / Affordability", 150, reasonRow(1), 3600, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 2, "ISO Certified", 150, reasonRow(2), 3600, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 3, "Accurate Service", 150, reasonRow(3), 3600, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 4, "Specific Facility available", 150, reasonRow(4), 3600, 255, Reason },
    { C::TextBox, "txtSpecificFacility", -1, "", 3780, reasonRow(4) - 15, 3300, 285, Reason, Off },
    { C::CheckBox, "chkReasonforChoosing", 5, "Special Service being offered, pls. specify", 150, reasonRow(5), 3600,
        255, Reason },
    { C::TextBox, "txtSpecialService", -1, "", 3780, reasonRow(5) - 15, 3300, 285, Reason, Off },
    { C::CheckBox, "chkReasonforChoosing", 6, "Others, pls. specify", 150, reasonRow(6), 3600, 255, Reason },
    { C::TextBox, "txtOtherReasons", -1, "", 3780, reasonRow(6) - 15, 3300, 285, Reason, Off },
    { C::CheckBox, "chkReasonforChoosing", 7, "Location is near home", 7320, reasonRow(0), 3690, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 8, "Location is near work", 7320, reasonRow(1), 3690, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 9, "Fast Service", 7320, reasonRow(2), 3690, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 10, "Doctor's Recommendation", 7320, reasonRow(3), 3690, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 11, "Relative's Recommendation", 7320, reasonRow(4), 3690, 255, Reason },
    { C::CheckBox, "chkReasonforChoosing", 12, "Good Ancillary Facilities", 7320, reasonRow(5), 3690, 255, Reason },
};

// Tab 2's containers. The options frame nests inside the family frame, so its buttons are placed
// relative to it.
constexpr const char* Page2 = TabPage[2];
constexpr const char* Family = "Frame4";
constexpr const char* Options = "fraOptions";

// The entry row above gridExtensionList, with the age box and the Add, Edit and Delete buttons;
// the grid's rows are what readWindow turns into family members. cboRelation lists '- Please
// Select -' first, and optExtensionSex uses 0 for M and 1 for F, as optSex does.
constexpr ControlDef Tab2[] = {
    // Family members' names are held to the master file's 30 characters, or such a member could
    // never be matched to his patient record.
    { C::Frame, Family, -1, "Qualified Extension List", 120, 120, 11160, 5190, Page2 },
    { C::Label, "lblExLastname", -1, "Last Name", 150, 270, 2400, 225, Family },
    { C::TextBox, "txtExLastname", -1, "", 150, 495, 2400, 315, Family, 0, 30 },
    { C::Label, "lblExFirstName", -1, "First Name", 2640, 270, 2400, 225, Family },
    { C::TextBox, "txtExFirstName", -1, "", 2640, 495, 2400, 315, Family, 0, 30 },
    { C::Label, "lblExMidName", -1, "Middle Name", 5130, 270, 2400, 225, Family },
    { C::TextBox, "txtExMidName", -1, "", 5130, 495, 2400, 315, Family, 0, 30 },
    { C::Label, "lblExBirthdate", -1, "Birth Date", 7620, 270, 1320, 225, Family },
    { C::MaskedDate, "txtExBirthdate", -1, "", 7620, 495, 1320, 315, Family },
    { C::Label, "lblExage", -1, "Age", 9030, 270, 600, 225, Family },
    { C::TextBox, "txtExage", -1, "", 9030, 495, 600, 315, Family },
    { C::Label, "lblExAddress", -1, "Addess", 150, 945, 4890, 225, Family },
    { C::TextBox, "txtExAddress", -1, "", 150, 1170, 4890, 315, Family },
    { C::Label, "lblRelation", -1, "Relation", 5130, 945, 1950, 225, Family },
    { C::ComboBox, "cboRelation", -1, "- Please Select -|Spouse|Son/Daughter|Father|Mother", 5130, 1170, 1950, 315,
        Family },
    { C::Label, "lblExtensionSex", -1, "Gender", 7170, 945, 1260, 225, Family },
    { C::Option, "optExtensionSex", 0, "M", 7170, 1200, 600, 255, Family },
    { C::Option, "optExtensionSex", 1, "F", 7830, 1200, 600, 255, Family },
    { C::Frame, Options, -1, "Options", 9750, 300, 1290, 1410, Family },
    { C::Button, "cmdAdd", -1, "Add", 150, 270, 990, 330, Options },
    { C::Button, "cmdEdit", -1, "Edit", 150, 630, 990, 330, Options },
    { C::Button, "cmdDelete", -1, "Delete", 150, 990, 990, 330, Options },
    { C::Grid, "gridExtensionList", -1, "", 150, 1740, 10890, 3330, Family },
};

// Tab 3. Two frames share the name Frame6 and differ only by index, 0 above and 1 below.
// lblTotalAmt is right-aligned and placed on the page itself, not inside either frame.
constexpr const char* Page3 = TabPage[3];

// The service history grids are set into these two frames by the window.
constexpr ControlDef Tab3[] = {
    { C::Frame, "Frame6", 0, "Complaint / Illness during confinement", 120, 120, 11160, 2520, Page3 },
    { C::Frame, "Frame6", 1, "Complaint / Illness during confinement", 120, 2760, 11160, 2550, Page3 },
    { C::Label, "lblTotalAmt", -1, "Total Amount", 7680, 4965, 1380, 225, Page3, C::RightAligned },
};

// New tops for the hospital-number frame's rows in an extension application; only the tops change,
// while lefts and sizes stay. The primary member's number moves to 180 and its label to 240, where
// the applicant's number was. The primary name takes 510 and 555. The applicant's number drops to
// 840, with its label at 885, the old primary-name row. Top to bottom, the frame then reads
// primary number, primary name, applicant's number.
constexpr RowTop ExtensionRows[] = {
    { "lblPrimary", 0, 240 },
    { "txtPrimary", 0, 180 },
    { "cmdSearchPrimary", -1, 180 },
    { "lblPrimary", 1, 555 },
    { "txtPrimary", 1, 510 },
    { "lblHospNum", -1, 885 },
    { "txtHospNum", -1, 840 },
};

} // namespace

// The span covers the whole constexpr array, so adding a row to Header needs no change here.
std::span<const ControlDef> headerControls()
{
    return Header;
}

// Tabs are numbered 0..3 like the tab pages. Any other number gives an empty span, so a caller
// iterating it creates nothing.
std::span<const ControlDef> tabControls(int tab)
{
    switch (tab) {
    case 0:
        return Tab0;
    case 1:
        return Tab1;
    case 2:
        return Tab2;
    case 3:
        return Tab3;
    default:
        return {};
    }
}

// The header table comes first, then the tabs in page order. The vector holds views of the static
// tables, not copies of their rows.
std::vector<std::span<const ControlDef>> allTables()
{
    return { headerControls(), tabControls(0), tabControls(1), tabControls(2), tabControls(3) };
}

// Each RowTop gives an object name, an index (-1 for a single control) and the new top in twips.
std::span<const RowTop> extensionRows()
{
    return ExtensionRows;
}

// Array members are written as name(index) and single controls by their bare name, as
// "tabApplication" names the tab control itself.
const std::vector<const char*>& tabOrder()
{
    // Built once on the first call and returned by reference. The order follows the clerk's path:
    // the names, the primary member, the editable personal, healthcare and work boxes, then the
    // tab control and each tab's controls, then Save and Cancel. chkMedHistory(6) follows (1)
    // because it sits below them in the first column, while its txtOtherMedHistory waits at the
    // end with the other specify boxes.
    static const std::vector<const char*> order = {
        "txtPatientName(0)",
        "txtPatientName(1)",
        "txtPatientName(2)",
        "txtPrimary(0)",
        "cmdSearchPrimary",
        "txtPrimary(1)",
        "cboEducAttain",
        "cboMonthlyIncome",
        "OptHealthCare(0)",
        "OptHealthCare(1)",
        "OptHealthCare(2)",
        "OptHealthCare(3)",
        "OptHealthCare(4)",
        "txtHealthCareID",
        "cmdSearch(3)",
        "OptThirdParty(0)",
        "OptThirdParty(1)",
        "txtPersonal(2)",
        "txtPersonal(9)",
        "txtPersonal(5)",
        "txtEmployer(0)",
        "txtEmployer(1)",
        "txtEmployer(4)",
        "txtEmployer(2)",
        "txtEmployer(3)",
        "txtZipcode(1)",
        "cmdSearch(1)",
        "tabApplication",
        "chkMedHistory(0)",
        "chkMedHistory(1)",
        "chkMedHistory(6)",
        "chkMedHistory(2)",
        "chkMedHistory(3)",
        "chkMedHistory(4)",
        "chkMedHistory(5)",
        "optUtilization(0)",
        "optUtilization(1)",
        "optUtilization(2)",
        "optUtilization(3)",
        "optUtilization(4)",
        "chkReasonforChoosing(0)",
        "chkReasonforChoosing(1)",
        "chkReasonforChoosing(2)",
        "chkReasonforChoosing(3)",
        "chkReasonforChoosing(4)",
        "chkReasonforChoosing(5)",
        "chkReasonforChoosing(6)",
        "chkReasonforChoosing(7)",
        "chkReasonforChoosing(8)",
        "chkReasonforChoosing(9)",
        "chkReasonforChoosing(10)",
        "chkReasonforChoosing(11)",
        "chkReasonforChoosing(12)",
        "optPersonalDoc(0)",
        "optPersonalDoc(1)",
        "txtExLastname",
        "txtExFirstName",
        "txtExMidName",
        "txtExBirthdate",
        "txtExAddress",
        "cboRelation",
        "optExtensionSex(0)",
        "optExtensionSex(1)",
        "cmdAdd",
        "cmdEdit",
        "cmdDelete",
        "cmdSave",
        "cmdCancel",
        // The emergency contact, the boxes that only show, the hidden ones, the specify boxes, the
        // applicant search and the grids come last.
        "txtContact(0)",
        "txtContact(1)",
        "txtContact(2)",
        "txtHospNum",
        "txtPersonal(4)",
        "txtPersonal(10)",
        "txtPersonal(8)",
        "txtPersonal(3)",
        "txtPersonal(0)",
        "txtZipcode(0)",
        "cmdSearch(0)",
        "txtPersonal(7)",
        "txtReligion",
        "cmdSearch(2)",
        "txtPersonal(6)",
        "txtPersonal(1)",
        "txtHealthCare",
        "txtExage",
        "txtOtherMedHistory",
        "txtSpecificFacility",
        "txtSpecialService",
        "txtOtherReasons",
        "cmdMainSearch",
        "txtBirthDate",
        "txtAge",
        "optSex(0)",
        "optSex(1)",
        "gridExtensionList",
    };
    return order;
}

} // namespace kinmora::application
