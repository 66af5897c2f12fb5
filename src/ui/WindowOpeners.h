#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kinmora {

// What an opener hands the master patient search before showing it.
struct MasterSearchRequest
{
    int returnColumn = 3;
    QString lastName;
    QString firstName;
    QString middleName;
    QString hospNumber;
    // A picker hands the chosen patient back in SelectedHospNum and closes without the card window.
    bool picker = false;
    // Choosing a patient gives him a card number when he has none. Only the card road (Generate
    // Card, with the card window following) turns it on: an empty card number means that no card
    // was issued yet, so a patient only picked for another window keeps his empty one.
    bool cardNumberRule = false;
};

// One place per window that the main window and other windows open. Each window module fills its
// entry when the program starts (app/WindowWiring.cpp); an entry not filled in says "This window is not available yet."
struct WindowOpeners
{
    // Modal; leaves the chosen hospital number in modRuvendo::SelectedHospNum (empty: none chosen).
    std::function<void(QWidget* parent, const MasterSearchRequest& request)> masterSearch;
    // Modal windows that read what the shared values of modRuvendo say.
    std::function<void(QWidget* parent)> confinementInfo;
    std::function<void(QWidget* parent)> application;
    std::function<void(QWidget* parent)> registeredMembers;
    std::function<void(QWidget* parent)> newRegistration;
    std::function<void(QWidget* parent)> updateStatus;
    std::function<void(QWidget* parent)> upgradeMembership;
    // The qualified extension picker for a primary member: leaves the chosen hospital number in
    // SelectedHospNum (empty: none chosen).
    std::function<void(QWidget* parent, const QString& primaryHospNum, const QString& healthCareCode, int returnColumn)>
        qualifiedExtension;
    // A report entry of the main window's Report menu, by its menu name ("mnuReportAllQualified",
    // "mnuReportPrimaryMembers", ..., "mnuPatientCard").
    std::function<void(QWidget* parent, const QString& menuName)> report;
};

WindowOpeners& windowOpeners();
// Shows "This window is not available yet." when the opener is empty.
void notAvailableYet(QWidget* parent);

} // namespace kinmora
