// SPDX-License-Identifier: MIT
#include "ReviewList.h"

#include "PathNames.h"
#include "ReviewTexts.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <array>

namespace {

enum TColumn : int { ColFile, ColSkew, ColResult };

constexpr int FileRole = Qt::UserRole;
constexpr int PageRole = Qt::UserRole + 1;
constexpr int PageCountRole = Qt::UserRole + 2;
constexpr int VerdictRole = Qt::UserRole + 3;
constexpr int SkewRole = Qt::UserRole + 4;
constexpr int SortRole = Qt::UserRole + 5;

constexpr int ThumbnailSide = 32;

// The order of the doubtful first: the pages left as they were for want of a skew, then those
// blank, then the rest. Indexed by TPageVerdict.
constexpr std::array<int, 6> DoubtRanks = {5, 4, 2, 1, 3, 0};

// The review filter's entries after the two of every page and the doubtful ones.
constexpr int FirstVerdictEntry = 2;

// A row's place in the list: file after file, page after page.
[[nodiscard]] qlonglong ListOrder(std::int32_t FileIndex, std::int32_t Page)
{
  return (static_cast<qlonglong>(FileIndex) << 24) | Page;
}

[[nodiscard]] QString RowName(const TFileOutcome& File, const TPageResult& Page)
{
  const QString Name = QString::fromStdString(ExtractFileName(File.Input));
  if (Page.PageCount == 1)
    return Name;
  return QString::fromUtf8(RowPageOf).arg(Name).arg(Page.Page).arg(Page.PageCount);
}

[[nodiscard]] QString SkewText(const std::optional<double>& Skew)
{
  if (!Skew)
    return {};
  return QString::fromUtf8(RowSkew).arg(QString::asprintf("%+.2f", *Skew));
}

} // namespace

bool IsDoubtful(TPageVerdict Verdict)
{
  return DoubtRanks[static_cast<std::size_t>(Verdict)] <= DoubtRanks[static_cast<std::size_t>(
                                                            TPageVerdict::Blank)];
}

// Shows the rows of the verdicts chosen and sorts by each column's sort key.
class TReviewFilter final : public QSortFilterProxyModel {
public:
  // The filter list's entry: every page, the doubtful ones, or the verdict of entry 2 on.
  void Choose(int Entry)
  {
    FEntry = Entry;
    invalidateFilter();
  }

protected:
  bool filterAcceptsRow(int SourceRow, const QModelIndex& Parent) const override
  {
    const auto Verdict = static_cast<TPageVerdict>(
      sourceModel()->index(SourceRow, ColFile, Parent).data(VerdictRole).toInt());
    if (FEntry == 0)
      return true;
    if (FEntry == 1)
      return IsDoubtful(Verdict);
    return static_cast<int>(Verdict) == FEntry - FirstVerdictEntry;
  }

private:
  int FEntry = 0;
};

TReviewList::TReviewList(QTreeView& View, QComboBox& Filter) :
  FView(View),
  FModel(std::make_unique<QStandardItemModel>(0, static_cast<int>(ReviewColumns.size()))),
  FFilter(std::make_unique<TReviewFilter>())
{
  QStringList Headers;
  for (const char* Header : ReviewColumns)
    Headers << QString::fromUtf8(Header);
  FModel->setHorizontalHeaderLabels(Headers);
  FFilter->setSourceModel(FModel.get());
  FFilter->setSortRole(SortRole);
  FView.setModel(FFilter.get());
  FView.setRootIsDecorated(false);
  FView.setUniformRowHeights(true);
  FView.setAllColumnsShowFocus(true);
  FView.setSelectionMode(QAbstractItemView::ExtendedSelection);
  FView.setSelectionBehavior(QAbstractItemView::SelectRows);
  FView.setEditTriggers(QAbstractItemView::NoEditTriggers);
  FView.setIconSize(QSize(ThumbnailSide, ThumbnailSide));
  FView.setSortingEnabled(true);
  FView.sortByColumn(ColResult, Qt::AscendingOrder);
  FView.header()->setStretchLastSection(false);
  FView.header()->setSectionResizeMode(ColFile, QHeaderView::Stretch);
  FView.header()->setSectionResizeMode(ColSkew, QHeaderView::ResizeToContents);
  FView.header()->setSectionResizeMode(ColResult, QHeaderView::ResizeToContents);

  Filter.clear();
  Filter.addItem(QString::fromUtf8(FilterAllDoubtfulFirst));
  Filter.addItem(QString::fromUtf8(FilterDoubtful));
  for (const TVerdictTexts& Texts : VerdictTexts)
    Filter.addItem(QString::fromUtf8(Texts.Filter));
  QObject::connect(&Filter, &QComboBox::currentIndexChanged, &FView,
                   [this](int Entry) { FFilter->Choose(Entry); });
  QObject::connect(FView.selectionModel(), &QItemSelectionModel::currentChanged, &FView, [this] {
    if (FOnCurrentChanged)
      FOnCurrentChanged();
  });
}

TReviewList::~TReviewList()
{
  // The view lives on; it must not keep a model that goes.
  FView.setModel(nullptr);
}

void TReviewList::Clear()
{
  FModel->removeRows(0, FModel->rowCount());
}

void TReviewList::SetFile(std::int32_t FileIndex, const TFileOutcome& File)
{
  for (int Row = FModel->rowCount() - 1; Row >= 0; --Row)
    if (FModel->item(Row, ColFile)->data(FileRole).toInt() == FileIndex)
      FModel->removeRow(Row);
  for (const TPageResult& Page : File.Pages) {
    const qlonglong Order = ListOrder(FileIndex, Page.Page);
    const auto Rank = DoubtRanks[static_cast<std::size_t>(Page.Verdict)];
    auto* Name = new QStandardItem(RowName(File, Page));
    Name->setData(FileIndex, FileRole);
    Name->setData(Page.Page, PageRole);
    Name->setData(Page.PageCount, PageCountRole);
    Name->setData(static_cast<int>(Page.Verdict), VerdictRole);
    if (Page.Skew)
      Name->setData(*Page.Skew, SkewRole);
    Name->setData(Order, SortRole);
    auto* Skew = new QStandardItem(SkewText(Page.Skew));
    Skew->setData(Page.Skew.value_or(0.0), SortRole);
    Skew->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* Result = new QStandardItem(QString::fromUtf8(TextsOf(Page.Verdict).Short));
    Result->setData((static_cast<qlonglong>(Rank) << 48) | Order, SortRole);
    FModel->appendRow({Name, Skew, Result});
  }
}

void TReviewList::SetThumbnail(std::int32_t FileIndex, std::int32_t Page, const QImage& Image)
{
  for (int Row = 0; Row < FModel->rowCount(); ++Row) {
    QStandardItem* Name = FModel->item(Row, ColFile);
    if (Name->data(FileRole).toInt() == FileIndex && Name->data(PageRole).toInt() == Page)
      Name->setData(QPixmap::fromImage(Image), Qt::DecorationRole);
  }
}

TReviewRow TReviewList::RowAt(int SourceRow) const
{
  const QStandardItem* Name = FModel->item(SourceRow, ColFile);
  TReviewRow Row;
  Row.FileIndex = Name->data(FileRole).toInt();
  Row.Page.Page = Name->data(PageRole).toInt();
  Row.Page.PageCount = Name->data(PageCountRole).toInt();
  Row.Page.Verdict = static_cast<TPageVerdict>(Name->data(VerdictRole).toInt());
  if (const QVariant Skew = Name->data(SkewRole); Skew.isValid())
    Row.Page.Skew = Skew.toDouble();
  return Row;
}

std::vector<TReviewRow> TReviewList::SelectedRows() const
{
  std::vector<std::pair<qlonglong, TReviewRow>> Selected;
  for (const QModelIndex& Index : FView.selectionModel()->selectedRows(ColFile)) {
    const QModelIndex Source = FFilter->mapToSource(Index);
    Selected.emplace_back(Source.data(SortRole).toLongLong(), RowAt(Source.row()));
  }
  std::sort(Selected.begin(), Selected.end(),
            [](const auto& A, const auto& B) { return A.first < B.first; });
  std::vector<TReviewRow> Rows;
  for (const auto& Entry : Selected)
    Rows.push_back(Entry.second);
  return Rows;
}

std::optional<TReviewRow> TReviewList::CurrentRow() const
{
  const QModelIndex Current = FView.selectionModel()->currentIndex();
  if (!Current.isValid())
    return std::nullopt;
  return RowAt(FFilter->mapToSource(Current).row());
}
