#pragma once
// TSubtitleListModel: the subtitle list view's model, reading the document's
// subtitle list directly: row i is list index i. It hears the document: around
// every change of the list's order or length it resets and puts the selection
// and the current row back on the same subtitles (by identity, never by row
// number); a replaced list starts with no selection. UI thread.
#include "document/SubtitleDocument.h"
#include "model/RangeList.h"
#include "model/Signal.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QItemSelectionModel;

namespace orv {

// Columns and cell contents a script adds to the list: extra columns after
// the list's own, texts that replace a cell's own (any column) and cell
// colours. Asked for every cell painted.
class IListColumnSource {
public:
    virtual ~IListColumnSource() = default;
    virtual int ExtraColumnCount() const = 0;
    virtual QString ExtraColumnTitle(int column) const = 0;
    virtual std::optional<QString> CellText(int row, int column) = 0;
    virtual std::optional<QColor> CellColor(int row, int column) = 0;
};

class TSubtitleListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColumn { colIndex = 0, colStart, colStop, colStyle, colText, colVO, colCount };

    explicit TSubtitleListModel(TSubtitleDocument& document, QObject* parent = nullptr);

    // Null: none. The model resets when it changes.
    void SetColumnSource(IListColumnSource* source);
    // How the Start and Stop columns show a time (empty: TimeMsToString);
    // the two columns are redrawn.
    void SetTimeText(std::function<QString(int ms)> text);

    // The view's selection model, restored after list changes.
    void SetSelectionModel(QItemSelectionModel* selection) { FSelection = selection; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    static QString ColumnCaption(int column);
    static int ColumnDefaultWidth(int column);
    static int ColumnMinimumWidth(int column);

    // Nested calls count: only the outermost pair resets.
    void BeginListChange();
    void EndListChange();
    // The subtitle is about to be freed inside a list change.
    void Forget(const TRange* range);
    // Times or text of one row changed in place.
    void RowChanged(int row);

    // Selected rows in list order and the focused (current) row, -1 when none.
    std::vector<int> SelectedRows() const;
    int FocusedRow() const;

    // The VO context shown in the list column (one line, with the context
    // markers).
    QString VOColumnText(int row) const;

private:
    TRangeList& FSubtitles;
    TRangeList& FVO;
    TConnections FConnections;
    QItemSelectionModel* FSelection = nullptr;
    IListColumnSource* FColumns = nullptr;
    std::function<QString(int)> FTimeText;
    int FDepth = 0;
    std::vector<const TRange*> FSavedSelection;
    const TRange* FSavedCurrent = nullptr;
};

} // namespace orv
