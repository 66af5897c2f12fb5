/*
 * Builds Qt widgets from ControlDef tables and keeps every control reachable by its object name.
 * build() resolves a def's container through the name map, creates the widget for its kind,
 * applies caption, flags and twips position through placeTwips, and records it under indexed(name,
 * index), so a container must be built or add()ed before any control placed in it.
 */
#include "ui/Controls.h"

#include "ui/Twips.h"
#include "ui/entry/MaskedDateBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

namespace kinmora {

// For name "cmdSave" and index 2 this gives "cmdSave(2)"; any negative index gives plain
// "cmdSave".
QString indexed(const char* name, int index)
{
    if (index < 0)
        return QLatin1String(name);
    return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(index);
}

void ControlSet::add(const QString& objectName, QWidget* widget)
{
    widget->setObjectName(objectName);
    // QHash::insert replaces an earlier widget of the same name, so the map keeps only the last
    // one registered.
    m_byName.insert(objectName, widget);
}

void ControlSet::build(std::span<const ControlDef> table)
{
    for (const ControlDef& def : table)
        build(def);
}

QWidget* ControlSet::build(const ControlDef& def)
{
    QWidget* parent = m_root;
    if (def.container) {
        // The container string is used as the object name as it stands, so a frame of an array
        // must be named with its "(n)" suffix here.
        parent = find(QLatin1String(def.container));
        if (!parent)
            throw std::logic_error(std::string("no container ") + def.container);
    }
    const QString caption = QString::fromUtf8(def.caption);
    QWidget* w = nullptr;
    switch (def.kind) {
    case ControlDef::Label: {
        auto* label = new QLabel(caption, parent);
        if (def.flags & ControlDef::RightAligned)
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (def.flags & ControlDef::Red) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, Qt::red);
            label->setPalette(palette);
        }
        w = label;
        break;
    }
    case ControlDef::TextBox:
    case ControlDef::MaskedDate: {
        // A MaskedDate box never receives the caption as text; only a TextBox does.
        auto* edit = def.kind == ControlDef::MaskedDate ? new MaskedDateBox(parent) : new QLineEdit(parent);
        if (def.kind == ControlDef::TextBox && !caption.isEmpty())
            edit->setText(caption);
        if (def.maxLength > 0)
            edit->setMaxLength(def.maxLength);
        edit->setReadOnly(def.flags & ControlDef::ReadOnly);
        if (def.flags & ControlDef::RightAligned)
            edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        w = edit;
        break;
    }
    case ControlDef::ComboBox: {
        auto* combo = new QComboBox(parent);
        if (!caption.isEmpty())
            combo->addItems(caption.split(QLatin1Char('|')));
        w = combo;
        break;
    }
    case ControlDef::CheckBox:
        w = new QCheckBox(caption, parent);
        break;
    case ControlDef::Option:
        w = new QRadioButton(caption, parent);
        break;
    case ControlDef::Button:
        w = new QPushButton(caption, parent);
        // Not auto-default, so pressing Enter while this button has focus does not click it.
        static_cast<QPushButton*>(w)->setAutoDefault(false);
        break;
    case ControlDef::Frame:
        w = new QGroupBox(caption, parent);
        break;
    case ControlDef::Grid:
        w = new QTableView(parent);
        break;
    case ControlDef::Panel:
        w = new QWidget(parent);
        break;
    }
    w->setObjectName(indexed(def.name, def.index));
    placeTwips(w, def.left, def.top, def.width, def.height);
    if (def.flags & ControlDef::Bold) {
        QFont font = w->font();
        font.setBold(true);
        w->setFont(font);
    }
    if (def.flags & ControlDef::Hidden)
        w->setVisible(false);
    if (def.flags & ControlDef::Disabled)
        w->setEnabled(false);
    if (def.flags & ControlDef::NoTab)
        w->setFocusPolicy(Qt::ClickFocus);
    m_byName.insert(w->objectName(), w);
    return w;
}

} // namespace kinmora
