#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <initializer_list>
#include <span>
#include <stdexcept>

namespace kinmora {

// The object name of a control: "txtPersonal(7)" for a control of an array, the bare name when
// index < 0. Tests and the windows find controls by these names.
QString indexed(const char* name, int index);

// One control of a window, as data: what it is, its name and index, its caption and where it stands
// in twips. Windows with many controls hold them as tables of these and build them with ControlSet,
// and their tests walk the same tables.
struct ControlDef
{
    enum Kind { Label, TextBox, MaskedDate, ComboBox, CheckBox, Option, Button, Frame, Grid, Panel };
    enum Flag : unsigned {
        ReadOnly = 1u << 0,
        Hidden = 1u << 1,
        Disabled = 1u << 2,
        Red = 1u << 3, // a label of a field taken from the master patient file
        Bold = 1u << 4,
        RightAligned = 1u << 5,
        NoTab = 1u << 6, // takes no part in the tab order
    };

    Kind kind;
    const char* name;
    int index = -1;
    const char* caption = "";
    int left = 0, top = 0, width = 0, height = 0;
    // The object name of the frame or page the control sits in; nullptr puts it on the root widget.
    const char* container = nullptr;
    unsigned flags = 0;
    int maxLength = 0;
};

// The controls of one window, built from tables and found again by object name.
class ControlSet
{
public:
    explicit ControlSet(QWidget* root)
        : m_root(root)
    {
    }

    // Builds the controls of the table, in order (a container must come before what it holds).
    void build(std::span<const ControlDef> table);
    void build(std::initializer_list<ControlDef> table)
    {
        build(std::span<const ControlDef>(table.begin(), table.size()));
    }
    QWidget* build(const ControlDef& def);
    // Registers a widget made elsewhere (a tab page, a grid) so that tables can place controls in it.
    void add(const QString& objectName, QWidget* widget);

    QWidget* find(const QString& objectName) const { return m_byName.value(objectName); }
    // The control of that name and type; a missing name or a wrong type is a programming error.
    template <class T> T* get(const char* name, int index = -1) const
    {
        auto* control = qobject_cast<T*>(find(indexed(name, index)));
        if (!control)
            throw std::logic_error(std::string("no control ") + indexed(name, index).toStdString());
        return control;
    }

private:
    QWidget* m_root;
    QHash<QString, QWidget*> m_byName;
};

// Sets the object name and places the control, in twips, in one call.
template <class T>
T* makeControl(QWidget* parent, const char* name, int index, int left, int top, int width = 0, int height = 0);

} // namespace kinmora

#include "ui/Twips.h"

template <class T>
T* kinmora::makeControl(QWidget* parent, const char* name, int index, int left, int top, int width, int height)
{
    auto* control = new T(parent);
    control->setObjectName(indexed(name, index));
    placeTwips(control, left, top, width, height);
    return control;
}
