/*
 * Lists the user accounts and lets an administrator add, disable or enable, reset and remove them,
 * recording each change in the audit trail. The accounts live in the embedded database or on the
 * PostgreSQL server, whichever the shared connection resolves to. Each action calls the users or
 * serverusers version to match. Every change runs inside busy::run and then goes through change(),
 * which performs it, records it and refreshes the grid. m_me is the signed-on user, who may not
 * disable or remove his own account.
 */
#include "security/frmUserAccounts.h"

#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/PostgresAccounts.h"
#include "data/Users.h"
#include "security/frmAccountDialog.h"
#include "ui/BusyWait.h"
#include "ui/MessageBox.h"
#include "ui/RecordsetModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kinmora {

namespace {
// These are the column positions of the values appended in refresh. selectedUser and
// selectedDisabled read cells by these indexes, so the indexes must follow that order.
constexpr int kUserIdColumn = 0;
constexpr int kStateColumn = 4;
} // namespace

frmUserAccounts::frmUserAccounts(Connection& shared, const QString& me, QWidget* parent)
    : QDialog(parent)
    , m_shared(shared)
    , m_db(AuditedConnection::embeddedDatabase(&shared))
    , m_server(serverusers::serverDatabase(&shared))
    , m_me(me)
{
    setObjectName(QStringLiteral("frmUserAccounts"));
    setWindowTitle(QStringLiteral("User Accounts"));
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("gridAccounts"));
    m_model = new RecordsetModel(this);
    m_model->setHeader({ QStringLiteral("User ID"), QStringLiteral("Name"), QStringLiteral("Employee Code"),
                           QStringLiteral("Administrator"), QStringLiteral("State"), QStringLiteral("Created") },
        6);
    m_grid->setModel(m_model);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->hide();
    m_grid->horizontalHeader()->setStretchLastSection(true);

    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };
    m_cmdAdd = button("cmdAdd", QStringLiteral("&Add..."));
    m_cmdDisable = button("cmdDisable", QStringLiteral("&Disable"));
    m_cmdReset = button("cmdReset", QStringLiteral("&Reset Password..."));
    m_cmdRemove = button("cmdRemove", QStringLiteral("Re&move"));
    m_cmdClose = button("cmdClose", QStringLiteral("Close"));
    m_lblCount = new QLabel(this);
    m_lblCount->setObjectName(QStringLiteral("lblCount"));
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(m_cmdDisable, &QPushButton::clicked, this, [this] { cmdDisable_Click(); });
    connect(m_cmdReset, &QPushButton::clicked, this, [this] { cmdReset_Click(); });
    connect(m_cmdRemove, &QPushButton::clicked, this, [this] { cmdRemove_Click(); });
    connect(m_cmdClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmdAdd);
    buttons->addWidget(m_cmdDisable);
    buttons->addWidget(m_cmdReset);
    buttons->addWidget(m_cmdRemove);
    buttons->addStretch();
    buttons->addWidget(m_lblCount);
    buttons->addWidget(m_cmdClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(buttons);
    // Wide enough for 30-character IDs, names and codes with every column in view.
    resize(1000, 440);
    // The grid keeps one selection model while its rows are replaced.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { updateButtons(); });
    refresh();
}

void frmUserAccounts::refresh()
{
    // The selected ID is saved before the rows are replaced, so the same account can be selected
    // again afterwards.
    const QString keep = selectedUser();
    QList<QVariantList> rows;
    // Both roads count failed sign-ons: an account may be waiting.
    QList<users::Account> accounts;
    // With neither database the list stays empty. After an error the message is shown and the grid
    // empties, with the count reading 0 accounts.
    try {
        if (m_db)
            accounts = users::listUsers(*m_db);
        else if (m_server)
            accounts = serverusers::listUsers(*m_server);
    } catch (const DbError& e) {
        MessageBox::show(busy::message(e), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
            QString::fromLatin1(MessageBox::AppTitle), this);
    }
    for (const users::Account& a : accounts) {
        // The state reads, for example, "Active, 2 failed sign-ons" or "Disabled, waiting until
        // 14:05:00". A wait hides the failure count. selectedDisabled depends on the "Disabled"
        // prefix.
        QString state = a.disabled ? QStringLiteral("Disabled") : QStringLiteral("Active");
        if (a.lockedUntil.isValid())
            state += QStringLiteral(", waiting until %1").arg(a.lockedUntil.toString(QStringLiteral("HH:mm:ss")));
        else if (a.failures > 0)
            state += QStringLiteral(", %1 failed sign-on%2").arg(a.failures).arg(a.failures == 1 ? "" : "s");
        // Only the first 10 characters of the creation value are shown.
        rows.append({ a.userId, a.name, a.employeeCode, a.admin ? QStringLiteral("Yes") : QStringLiteral("No"), state,
            a.created.left(10) });
    }
    m_model->setRecordset(Recordset({ QStringLiteral("UserID"), QStringLiteral("Name"), QStringLiteral("EmployeeCode"),
                                        QStringLiteral("Admin"), QStringLiteral("State"), QStringLiteral("Created") },
        rows));
    m_grid->resizeColumnsToContents();
    m_lblCount->setText(QStringLiteral("%1 account%2").arg(rows.size()).arg(rows.size() == 1 ? "" : "s"));
    // The saved ID is matched without regard to case. With no saved ID the first row is selected.
    // If the saved account no longer exists, no row is selected.
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r][kUserIdColumn].toString().compare(keep, Qt::CaseInsensitive) == 0 || (keep.isEmpty() && r == 0))
            m_grid->selectRow(r);
    // The buttons are updated directly, so they match the new rows even if no selection signal
    // fired.
    updateButtons();
}

QString frmUserAccounts::selectedUser() const
{
    // Returns an empty string when no row is selected. Otherwise it reads the ID cell of the first
    // selected row, and the grid allows only one.
    const QModelIndexList rows
        = m_grid->selectionModel() ? m_grid->selectionModel()->selectedRows() : QModelIndexList();
    return rows.isEmpty() ? QString() : m_model->text(rows.first().row(), kUserIdColumn);
}

bool frmUserAccounts::selectedDisabled() const
{
    const QModelIndexList rows = m_grid->selectionModel()->selectedRows();
    return !rows.isEmpty() && m_model->text(rows.first().row(), kStateColumn).startsWith(QLatin1String("Disabled"));
}

void frmUserAccounts::updateButtons()
{
    // Disable, Reset and Remove need a selected row; Add depends only on canChange(). When the
    // selected account is disabled, the Disable button reads Enable.
    const bool any = !selectedUser().isEmpty();
    m_cmdAdd->setEnabled(canChange());
    m_cmdDisable->setEnabled(any);
    m_cmdReset->setEnabled(any);
    m_cmdRemove->setEnabled(any);
    m_cmdDisable->setText(any && selectedDisabled() ? QStringLiteral("&Enable") : QStringLiteral("&Disable"));
}

// Runs the action, then records it under the object text "<what> <userId>", for example "remove"
// followed by the ID. On the server the record goes through recordAccountChange with the details;
// otherwise it goes through the shared connection's recordEvent. On success the grid is refreshed
// and the result is true.
bool frmUserAccounts::change(
    const QString& what, const QString& userId, const std::function<void()>& action, const QString& details)
{
    try {
        action();
        const QString object = QStringLiteral("%1 %2").arg(what, userId);
        // The server records the change under the administrator's own role.
        if (m_server)
            serverusers::recordAccountChange(*m_server, object, 0, details);
        else
            m_shared.recordEvent(audit::event::Account, object, QString());
    } catch (const DbError& e) {
        // A busy database (or a time-out, or a missing table) gets the message of the action around it.
        if (busy::isAnswer(e.number()))
            throw;
        // Any other database error is shown here, and the result is false with no refresh.
        MessageBox::show(e.description(), MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
            QString::fromLatin1(MessageBox::AppTitle), this);
        return false;
    }
    refresh();
    return true;
}

void frmUserAccounts::cmdAdd_Click()
{
    if (!canChange())
        return;
    // A busy database sends the administrator back to the dialog with what he typed.
    frmAccountDialog dialog(frmAccountDialog::Mode::Add, QString(), this);
    // Cancel ends the loop. If busy::run reports that the work did not run, the same dialog is
    // shown again with its contents still in place.
    while (dialog.exec() == QDialog::Accepted) {
        const bool ran = busy::run(this, m_shared, [&] {
            const users::User u = dialog.user();
            // Only the name and the employee code, passed through audit::keptValue, go into the
            // recorded details; the password never does.
            const QString details
                = QStringLiteral("name='%1', employee code='%2'")
                      .arg(audit::keptValue(u.name.trimmed()), audit::keptValue(u.employeeCode.trimmed()));
            // Adding an administrator is recorded as "add administrator", so the trail shows who
            // was given that right.
            if (change(
                    u.admin ? QStringLiteral("add administrator") : QStringLiteral("add"), u.userId,
                    [&] {
                        if (m_server)
                            serverusers::addUser(*m_server, u, dialog.password());
                        else
                            users::addUser(*m_db, u, dialog.password());
                    },
                    details)) {
                // After the refresh that change() did, the new account is selected, matching its
                // ID without regard to case.
                for (int r = 0; r < m_model->rowCount(); ++r)
                    if (m_model->text(r, kUserIdColumn).compare(u.userId, Qt::CaseInsensitive) == 0)
                        m_grid->selectRow(r);
            }
        });
        if (ran)
            return;
    }
}

void frmUserAccounts::cmdDisable_Click()
{
    busy::run(this, m_shared, [&] {
        const QString id = selectedUser();
        if (id.isEmpty() || !canChange())
            return;
        // The selected row's state decides the direction. A disabled account is enabled without
        // asking; disabling asks first.
        const bool enable = selectedDisabled();
        // Only disabling is refused for the signed-on user's own account, since an account that is
        // signed on is not disabled.
        if (!enable && id.compare(m_me, Qt::CaseInsensitive) == 0) {
            MessageBox::show(QStringLiteral("You cannot disable your own account."), MessageBox::Icon::Exclamation,
                MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
            return;
        }
        if (!enable
            && MessageBox::show(QStringLiteral("Disable the account %1? The user can no longer sign on.").arg(id),
                   MessageBox::Icon::Question, MessageBox::Buttons::YesNo, QStringLiteral("Message"), this)
                != MessageBox::Answer::Yes)
            return;
        // setDisabled receives the opposite of enable: true disables, false enables.
        change(enable ? QStringLiteral("enable") : QStringLiteral("disable"), id, [&] {
            if (m_server)
                serverusers::setDisabled(*m_server, id, !enable);
            else
                users::setDisabled(*m_db, id, !enable);
        });
    });
}

void frmUserAccounts::cmdReset_Click()
{
    const QString id = selectedUser();
    if (id.isEmpty() || !canChange())
        return;
    // A busy database sends the administrator back to the dialog with what he typed.
    frmAccountDialog dialog(frmAccountDialog::Mode::ResetPassword, id, this);
    // Same retry loop as Add: the reset dialog is shown again with what was typed if busy::run
    // reports that it did not run.
    while (dialog.exec() == QDialog::Accepted) {
        const bool ran = busy::run(this, m_shared, [&] {
            // The administrator hands the new password on: say that it took.
            if (change(QStringLiteral("passwd"), id, [&] {
                    if (m_server)
                        serverusers::setPassword(*m_server, id, dialog.password());
                    else
                        users::setPassword(*m_db, id, dialog.password());
                }))
                MessageBox::show(
                    QStringLiteral("The password of %1 was reset. The user signs on with the new password.").arg(id),
                    MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle),
                    this);
        });
        if (ran)
            return;
    }
}

void frmUserAccounts::cmdRemove_Click()
{
    busy::run(this, m_shared, [&] {
        const QString id = selectedUser();
        if (id.isEmpty() || !canChange())
            return;
        // The signed-on user's own account can never be removed, whatever its state.
        if (id.compare(m_me, Qt::CaseInsensitive) == 0) {
            MessageBox::show(QStringLiteral("You cannot remove your own account."), MessageBox::Icon::Exclamation,
                MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
            return;
        }
        if (MessageBox::show(QStringLiteral("Remove the account %1? The user can no longer sign on, and the user "
                                            "ID is never given to anyone else. What the user did keeps his name.")
                                 .arg(id),
                MessageBox::Icon::Question, MessageBox::Buttons::YesNo, QStringLiteral("Message"), this)
            != MessageBox::Answer::Yes)
            return;
        change(QStringLiteral("remove"), id, [&] {
            if (m_server)
                serverusers::removeUser(*m_server, id);
            else
                users::removeUser(*m_db, id);
        });
    });
}

} // namespace kinmora
