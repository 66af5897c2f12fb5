/*
 * Sets up read-only table views and their headers from GridFormat data, converting every size from
 * twips to pixels. configureGrid fixes the behaviour once; applyGridFormat empties the
 * RecordsetModel, writes its header and binds it; setColumnWidthsTwips restores the widths after
 * new rows reset the model.
 */
#include "ui/GridFormat.h"

#include "ui/RecordsetModel.h"
#include "ui/Twips.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QTableView>

namespace kinmora {

QStringList GridFormat::captions() const
{
    QStringList result;
    for (QString caption : format.split(QLatin1Char('|'))) {
        // Only one leading mark is removed: "^ Name |<Ward" yields "Name" and "Ward", and an empty
        // format yields one empty caption.
        if (caption.startsWith(QLatin1Char('^')) || caption.startsWith(QLatin1Char('<'))
            || caption.startsWith(QLatin1Char('>')))
            caption.remove(0, 1);
        result << caption.trimmed();
    }
    return result;
}

void configureGrid(QTableView* grid, int rowHeightTwips)
{
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(false);
    grid->verticalHeader()->setDefaultSectionSize(twipsToPixels(rowHeightTwips));
    grid->verticalHeader()->setFixedWidth(twipsToPixels(300));
    grid->verticalHeader()->setSectionsClickable(false);
}

void applyGridFormat(QTableView* grid, RecordsetModel* model, const GridFormat& format)
{
    model->clear();
    model->setHeader(format.captions(), format.columns);
    if (grid->model() != model)
        grid->setModel(model);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->horizontalHeader()->setFixedHeight(twipsToPixels(format.headerHeightTwips));
    setColumnWidthsTwips(grid, format.widthsTwips);
}

void setColumnWidthsTwips(QTableView* grid, const std::vector<int>& widthsTwips)
{
    // Columns past the end of the vector keep their current width.
    for (int c = 0; c < int(widthsTwips.size()); ++c)
        grid->setColumnWidth(c, twipsToPixels(widthsTwips[c]));
}

} // namespace kinmora
