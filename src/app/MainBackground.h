#pragma once

#include <QMdiArea>

namespace kinmora {

// The main window's client area with its background picture, drawn to fit the window.
class MainBackground : public QMdiArea
{
    Q_OBJECT
public:
    explicit MainBackground(QWidget* parent = nullptr);

    // The picture at a given size: a calm blue-green field with a few membership cards and the
    // program's name.
    static QImage picture(const QSize& size);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace kinmora
