// SPDX-License-Identifier: MIT
#include "RunnerLog.h"

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// One append to the memo: small enough to take a few milliseconds, large enough that the memo's
// work per append (layout, scroll bar) is shared by many lines.
constexpr qsizetype SliceLines = 500;
constexpr qsizetype SliceChars = 16 * 1024;

// Marks the memo's first line as the count of dropped lines and holds that count.
class TDroppedNote final : public QTextBlockUserData {
public:
  explicit TDroppedNote(std::int64_t Count) :
    Count(Count)
  {
  }
  std::int64_t Count;
};

// The length of the next log line of Text from Start up to End, cut at MaxLogLineChars but never
// between the two halves of a surrogate pair.
[[nodiscard]] qsizetype NextLineLength(const QString& Text, qsizetype Start, qsizetype End)
{
  qsizetype Length = std::min(End - Start, MaxLogLineChars);
  if (Start + Length < End && Length > 1 && Text[Start + Length - 1].isHighSurrogate())
    --Length;
  return Length;
}

// How many bytes at the end of Bytes start a character that the next bytes complete: a lead byte of
// a sequence of two to four bytes, followed by fewer continuation bytes than it needs.
[[nodiscard]] qsizetype CutOffLength(QByteArrayView Bytes)
{
  for (qsizetype Back = 1; Back <= std::min<qsizetype>(3, Bytes.size()); ++Back) {
    const auto Byte = static_cast<unsigned char>(Bytes[Bytes.size() - Back]);
    if ((Byte & 0xC0) == 0x80)
      continue;
    const qsizetype Needed = Byte >= 0xF0 && Byte <= 0xF4   ? 4
                             : Byte >= 0xE0 && Byte <= 0xEF ? 3
                             : Byte >= 0xC2 && Byte <= 0xDF ? 2
                                                            : 1;
    return Needed > Back ? Back : 0;
  }
  return 0;
}

} // namespace

// --- TUtf8Stream ---------------------------------------------------------------------------------

QString TUtf8Stream::Decode(QByteArrayView Bytes)
{
  QByteArray Joined;
  if (!FCutOff.isEmpty()) {
    Joined = std::exchange(FCutOff, {});
    Joined += Bytes;
    Bytes = Joined;
  }
  const qsizetype CutOff = CutOffLength(Bytes);
  FCutOff = Bytes.last(CutOff).toByteArray();
  return FDecoder.decode(Bytes.first(Bytes.size() - CutOff));
}

QString TUtf8Stream::Finish()
{
  return FDecoder.decode(std::exchange(FCutOff, {}));
}

// --- TLogLines -----------------------------------------------------------------------------------

void TLogLines::AddPiece(const QString& Piece)
{
  // The lines are spans of the piece's text, which they share: a flood of short lines costs no
  // string per line.
  std::vector<TSpan> Spans;
  for (qsizetype Start = 0;;) {
    qsizetype End = Piece.indexOf(u'\n', Start);
    const bool Last = End < 0;
    if (Last)
      End = Piece.size();
    do {
      const qsizetype Length = NextLineLength(Piece, Start, End);
      Spans.push_back({Start, Length});
      Start += Length;
    } while (Start < End);
    if (Last)
      break;
    Start = End + 1;
  }
  // Of a piece beyond the limits by itself, only the newest lines are kept.
  auto First = Spans.end();
  qsizetype Chars = 0;
  while (First != Spans.begin() && Spans.end() - First < FLimits.MaxLines
         && Chars + std::prev(First)->Length <= FLimits.MaxChars) {
    --First;
    Chars += First->Length;
  }
  FDropped += First - Spans.begin();
  if (First != Spans.end()) {
    TChunk Chunk;
    const qsizetype Offset = First->Start;
    Chunk.Text = Offset == 0 ? Piece : Piece.mid(Offset);
    for (auto Span = First; Span != Spans.end(); ++Span)
      Chunk.Spans.push_back({Span->Start - Offset, Span->Length});
    FLines += static_cast<qsizetype>(Chunk.Spans.size());
    FChars += Chars;
    FChunks.push_back(std::move(Chunk));
  }
  FLastPieceEndHeld = First != Spans.end();
  DropBeyondLimits();
}

void TLogLines::AddContinuation(const QString& Piece)
{
  if (Empty() || !FLastPieceEndHeld) {
    AddPiece(Piece);
    return;
  }
  // The last line leaves the list and comes back in front of the piece.
  TChunk& Last = FChunks.back();
  const TSpan Line = Last.Spans.back();
  const QString Joined = Line.Length == 0 ? Piece : Last.Text.mid(Line.Start, Line.Length) + Piece;
  Last.Spans.pop_back();
  --FLines;
  FChars -= Line.Length;
  if (Last.First == Last.Spans.size())
    FChunks.pop_back();
  AddPiece(Joined);
}

void TLogLines::Append(TLogLines& Other)
{
  FLastPieceEndHeld = false;
  FDropped += Other.TakeDropped();
  FLines += std::exchange(Other.FLines, 0);
  FChars += std::exchange(Other.FChars, 0);
  for (TChunk& Chunk : Other.FChunks)
    FChunks.push_back(std::move(Chunk));
  Other.FChunks.clear();
  DropBeyondLimits();
}

QString TLogLines::TakeFront(qsizetype MaxLines, qsizetype MaxChars)
{
  QString Text;
  qsizetype Taken = 0;
  while (!Empty() && Taken < MaxLines && (Taken == 0 || Text.size() < MaxChars)) {
    if (Taken++ > 0)
      Text += u'\n';
    const TChunk& Front = FChunks.front();
    const TSpan Line = Front.Spans[Front.First];
    Text += QStringView(Front.Text).mid(Line.Start, Line.Length);
    PopFront();
  }
  return Text;
}

std::int64_t TLogLines::TakeDropped()
{
  return std::exchange(FDropped, 0);
}

void TLogLines::PopFront()
{
  TChunk& Front = FChunks.front();
  FChars -= Front.Spans[Front.First++].Length;
  --FLines;
  if (Front.First == Front.Spans.size())
    FChunks.pop_front();
}

void TLogLines::DropBeyondLimits()
{
  while (!Empty() && (FLines > FLimits.MaxLines || FChars > FLimits.MaxChars)) {
    PopFront();
    ++FDropped;
  }
}

// --- TRunnerLog ----------------------------------------------------------------------------------

TRunnerLog::TRunnerLog(QPlainTextEdit& Memo, TLogLimits Limits) :
  FMemo(Memo),
  FLimits(Limits),
  FPending(Limits)
{
  // A log is never undone; the undo history would hold a second copy of all its text.
  FMemo.document()->setUndoRedoEnabled(false);
}

QString TRunnerLog::DroppedLine(std::int64_t Count)
{
  return QStringLiteral("[%1 earlier lines of output dropped]").arg(Count);
}

bool TRunnerLog::Write(std::chrono::milliseconds Budget)
{
  QElapsedTimer Clock;
  Clock.start();
  while (Pending()) {
    AppendSlice();
    if (Clock.elapsed() >= Budget.count())
      break;
  }
  return Pending();
}

void TRunnerLog::WriteAll()
{
  while (Pending())
    AppendSlice();
}

void TRunnerLog::AppendSlice()
{
  // One append of many lines gives the same text as one append per line.
  FMemo.appendPlainText(FPending.TakeFront(SliceLines, SliceChars));
  DropBeyondLimits();
}

void TRunnerLog::DropBeyondLimits()
{
  QTextDocument& Doc = *FMemo.document();
  const QTextBlock First = Doc.firstBlock();
  const auto* Note = dynamic_cast<const TDroppedNote*>(First.userData());
  const QTextBlock Content = Note ? First.next() : First;
  const int End = Doc.characterCount();
  QTextBlock Keep = Content;
  if (Doc.blockCount() - Content.blockNumber() > FLimits.MaxLines)
    Keep = Doc.findBlockByNumber(Doc.blockCount() - static_cast<int>(FLimits.MaxLines));
  if (End - Content.position() > FLimits.MaxChars) {
    const int From = End - static_cast<int>(FLimits.MaxChars);
    QTextBlock ByChars = Doc.findBlock(From);
    if (ByChars.position() < From && ByChars.next().isValid())
      ByChars = ByChars.next();
    if (ByChars.blockNumber() > Keep.blockNumber())
      Keep = ByChars;
  }
  const std::int64_t Dropped = FPending.TakeDropped() + Keep.blockNumber() - Content.blockNumber();
  if (Dropped == 0)
    return;
  const std::int64_t Total = (Note ? Note->Count : 0) + Dropped;

  QTextCursor Cursor(&Doc);
  Cursor.beginEditBlock();
  Cursor.setPosition(Content.position());
  Cursor.setPosition(Keep.position(), QTextCursor::KeepAnchor);
  Cursor.removeSelectedText();
  Cursor.setPosition(0);
  if (Note)
    Cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  Cursor.insertText(DroppedLine(Total));
  if (!Note)
    Cursor.insertBlock();
  Cursor.endEditBlock();
  Doc.firstBlock().setUserData(new TDroppedNote(Total));
}
