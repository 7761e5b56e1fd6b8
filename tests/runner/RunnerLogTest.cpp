// SPDX-License-Identifier: MIT
#include "RunnerLog.h"

#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QStringDecoder>
#include <QTextDocument>
#include <QStringList>

#include <chrono>
#include <string>
#include <vector>

namespace {

// Every line of Lines, taken one at a time.
[[nodiscard]] QStringList TakeEach(TLogLines& Lines)
{
  // A limit of one line and one character still yields a whole line per call, because TakeFront
  // hands out at least one line however long it is.
  QStringList Taken;
  while (!Lines.Empty())
    Taken.append(Lines.TakeFront(1, 1));
  return Taken;
}

// Pieces go in one by one through AddPiece; Lines is what must come out, empty lines included.
struct TSplitCase {
  const char* Name;
  std::vector<QString> Pieces;
  QStringList Lines;
};

TEST(LogLinesTest, PiecesBecomeLinesAsTheMemoShowsThem)
{
  const QString Long = QString(MaxLogLineChars, u'x');
  // A surrogate pair that would be cut by the line length moves to the next line whole.
  const QString Smiley = QString::fromUtf8("\xF0\x9F\x98\x80");
  // One short of the limit plus a two-unit pair makes MaxLogLineChars + 1 units, so a plain cut at
  // the limit would fall inside the pair.
  const QString PairAtCut = QString(MaxLogLineChars - 1, u'y') + Smiley;
  const TSplitCase Cases[] = {
    {"OnePiece", {"abc"}, {"abc"}},
    {"EachPieceStartsALine", {"abc", "def"}, {"abc", "def"}},
    {"OwnLineBreaksSplit", {"a\nb\nc"}, {"a", "b", "c"}},
    {"TrailingBreakGivesAnEmptyLine", {"abc\n", "def"}, {"abc", "", "def"}},
    {"OnlyABreak", {"\n"}, {"", ""}},
    {"LongLineContinues", {Long + Long + "tail"}, {Long, Long, "tail"}},
    {"LineOfExactlyTheLength", {Long + "\nnext"}, {Long, "next"}},
    {"PairNeverCut", {PairAtCut}, {QString(MaxLogLineChars - 1, u'y'), Smiley}},
  };
  for (const TSplitCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLogLines Lines;
    for (const QString& Piece : Case.Pieces)
      Lines.AddPiece(Piece);
    // The count is read first, since TakeEach empties the object.
    EXPECT_EQ(Lines.Lines(), Case.Lines.size());
    EXPECT_EQ(TakeEach(Lines), Case.Lines);
    EXPECT_EQ(Lines.Dropped(), 0);
  }
}

// Continued pieces give the lines of their joined text, as one piece of it would.
TEST(LogLinesTest, ContinuedPiecesGiveTheLinesOfTheirJoinedText)
{
  const QString Long = QString(MaxLogLineChars - 2, u'x');
  const TSplitCase Cases[] = {
    {"LinesFlushedOneByOne", {"a\n", "b\n"}, {"a", "b", ""}},
    {"LineCutBetweenPieces", {"ab", "c\nd", "e"}, {"abc", "de"}},
    {"CutAfterALineBreak", {"a\n", "\nb"}, {"a", "", "b"}},
    {"EmptyPieces", {"", "a", "", "b"}, {"ab"}},
    {"LongLineCutAsInOnePiece", {Long, "yyyy\nz"}, {Long + "yy", "yy", "z"}},
  };
  for (const TSplitCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLogLines Continued;
    QString Joined;
    for (const QString& Piece : Case.Pieces) {
      Continued.AddContinuation(Piece);
      Joined += Piece;
    }
    TLogLines Whole;
    Whole.AddPiece(Joined);
    EXPECT_EQ(Continued.Lines(), Case.Lines.size());
    EXPECT_EQ(TakeEach(Continued), Case.Lines);
    EXPECT_EQ(TakeEach(Whole), Case.Lines);
  }
}

// A piece goes on from the last one only: not from lines the bound dropped, nor from lines moved
// in from elsewhere.
TEST(LogLinesTest, ContinuationJoinsOnlyTheLastPiecesLastLine)
{
  TLogLines Bounded({10, 4});
  Bounded.AddPiece("ab");
  Bounded.AddPiece("cdefgh"); // longer than the bound: dropped whole
  Bounded.AddContinuation("i");
  EXPECT_EQ(TakeEach(Bounded), (QStringList{"ab", "i"}));

  TLogLines Other;
  Other.AddPiece("x");
  TLogLines Lines;
  Lines.AddPiece("a");
  Lines.Append(Other);
  Lines.AddContinuation("b");
  EXPECT_EQ(TakeEach(Lines), (QStringList{"a", "x", "b"}));
}

TEST(Utf8StreamTest, PiecesCutAnywhereReadAsTheWholeOutput)
{
  const QByteArray Outputs[] = {
    "caf\xC3\xA9 \xE2\x9C\x93 \xE9\xA0\x81 \xF0\x9F\x98\x80\n",
    "\xEF\xBB\xBFwith a byte order mark",
    "invalid \xFF and \xC3( and \xE2\x9C( and \xED\xA0\x80 and \x80\x80\x80\x80 bytes\xF0\x9F",
  };
  for (const QByteArray& Output : Outputs) {
    SCOPED_TRACE(Output.toStdString());
    QStringDecoder WholeDecoder(QStringConverter::Utf8,
                                QStringConverter::Flag::Stateless
                                  | QStringConverter::Flag::ConvertInitialBom);
    const QString Whole = WholeDecoder.decode(Output);
    for (qsizetype Cut = 0; Cut <= Output.size(); ++Cut) {
      TUtf8Stream Stream;
      QString Text = Stream.Decode(Output.first(Cut));
      Text += Stream.Decode(Output.sliced(Cut));
      Text += Stream.Finish();
      EXPECT_EQ(Text, Whole) << "cut after byte " << Cut;
    }
    TUtf8Stream ByteByByte;
    QString Text;
    for (const char Byte : Output)
      Text += ByteByByte.Decode(QByteArrayView(&Byte, 1));
    EXPECT_EQ(Text + ByteByByte.Finish(), Whole);
  }
}

TEST(Utf8StreamTest, CharacterCutOffAtTheEndShowsAsReplacementsAndTheNextStreamStartsAfresh)
{
  const QString Replacement(QChar::ReplacementCharacter);
  TUtf8Stream Stream;
  EXPECT_EQ(Stream.Decode("x\xE2\x9C"), "x");
  EXPECT_EQ(Stream.Finish(), Replacement + Replacement);
  EXPECT_EQ(Stream.Decode("\x93y"), Replacement + "y");
  EXPECT_EQ(Stream.Finish(), "");
  EXPECT_EQ(Stream.Decode("\xEF\xBB\xBFz"), QString(QChar(0xFEFF)) + "z");
}

TEST(LogLinesTest, KeepsTheNewestLinesWithinBothLimitsAndCountsTheDropped)
{
  struct TCase {
    const char* Name;
    TLogLimits Limits;
    std::vector<QString> Pieces;
    QStringList Kept;
    std::int64_t Dropped;
  };
  // Limits are {lines, characters}. In ByCharsInOnePiece 3 + 3 + 2 = 8 exceeds 7, so "aaa" goes
  // and 5 remain. WithinBoth sits exactly on both limits and loses nothing, which also shows that
  // line breaks are not counted as characters.
  const TCase Cases[] = {
    {"ByLines", {3, 1000}, {"1", "2", "3", "4", "5"}, {"3", "4", "5"}, 2},
    {"ByLinesInOnePiece", {3, 1000}, {"1\n2\n3\n4\n5"}, {"3", "4", "5"}, 2},
    {"ByChars", {10, 5}, {"aaa", "bbb"}, {"bbb"}, 1},
    {"ByCharsInOnePiece", {10, 7}, {"aaa\nbbb\ncc"}, {"bbb", "cc"}, 1},
    {"WithinBoth", {3, 9}, {"aaa", "bbb", "ccc"}, {"aaa", "bbb", "ccc"}, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TLogLines Lines(Case.Limits);
    for (const QString& Piece : Case.Pieces)
      Lines.AddPiece(Piece);
    EXPECT_EQ(Lines.Dropped(), Case.Dropped);
    EXPECT_EQ(TakeEach(Lines), Case.Kept);
  }
}

TEST(LogLinesTest, AppendMovesLinesAndDroppedCountAndKeepsTheBound)
{
  // The limit of two lines makes Run drop "a" at once, so it hands over two lines and a dropped
  // count of 1.
  TLogLines Run({2, 1000});
  Run.AddPiece("a\nb\nc");
  TLogLines Log({3, 1000});
  Log.AddPiece("x\ny");

  // The log now holds x, y, b, c against a limit of three, so "x" goes and the count becomes 1 + 1
  // = 2.
  Log.Append(Run);

  EXPECT_TRUE(Run.Empty());
  EXPECT_EQ(Run.Dropped(), 0);
  // "a" was dropped by the run, "x" by the log.
  EXPECT_EQ(Log.TakeDropped(), 2);
  // TakeDropped has reset the count, so the same lines are not reported twice.
  EXPECT_EQ(Log.Dropped(), 0);
  EXPECT_EQ(Log.TakeFront(10, 1000), "y\nb\nc");
}

TEST(LogLinesTest, TakeFrontStopsAtTheLineOrCharacterCount)
{
  TLogLines Lines;
  Lines.AddPiece("aaaa\nbb\nc\ndd");
  // The line count stops this call; the next one is stopped by its character count of 0.
  EXPECT_EQ(Lines.TakeFront(2, 1000), "aaaa\nbb");
  // At least one line, also when it alone is longer than the count.
  EXPECT_EQ(Lines.TakeFront(10, 0), "c");
  EXPECT_EQ(Lines.TakeFront(10, 1000), "dd");
  EXPECT_TRUE(Lines.Empty());
}

class RunnerLogTest : public ::testing::Test {
protected:
  // Writes after each piece, so the memo is up to date when the test looks at it.
  void Add(const QString& Piece)
  {
    FLog.AddPiece(Piece);
    FLog.WriteAll();
  }

  QPlainTextEdit FMemo;
  // Declared after FMemo, which it refers to. The limit of three lines does not include the note
  // about dropped lines, so the memo can show four.
  TRunnerLog FLog{FMemo, {3, 1000}};
};

TEST(RunnerLogTextTest, MemoShowsWhatOneAppendPerPieceShows)
{
  // Reference gets one appendPlainText per piece, while Memo gets all the pieces in a single
  // WriteAll; text and block count must still agree.
  QPlainTextEdit Memo, Reference;
  TRunnerLog Log(Memo);
  for (const char* Text : {"first", "abc\n", "\n", "two\nlines", "caf\u00e9\n", "last"}) {
    const QString Piece = QString::fromUtf8(Text);
    Log.AddPiece(Piece);
    Reference.appendPlainText(Piece);
  }
  Log.WriteAll();
  EXPECT_EQ(Memo.toPlainText(), Reference.toPlainText());
  EXPECT_EQ(Memo.document()->blockCount(), Reference.document()->blockCount());
}

TEST_F(RunnerLogTest, FirstLineCountsTheDroppedLinesUntilTheMemoIsCleared)
{
  for (const char* Piece : {"1", "2", "3"})
    Add(Piece);
  EXPECT_EQ(FMemo.toPlainText(), "1\n2\n3");

  // Five lines against a limit of three: "1" and "2" leave the memo and the note takes the first
  // line.
  Add("4\n5");
  EXPECT_EQ(FMemo.toPlainText(), "[2 earlier lines of output dropped]\n3\n4\n5");
  Add("6");
  EXPECT_EQ(FMemo.toPlainText(), "[3 earlier lines of output dropped]\n4\n5\n6");
  // Lines dropped before they reached the memo count as well.
  FLog.AddPiece("7\n8\n9\n10\n11");
  FLog.WriteAll();
  // 3 dropped before, plus "7" and "8" that did not reach the memo, plus "4", "5" and "6" pushed
  // out of it, make 8.
  EXPECT_EQ(FMemo.toPlainText(), "[8 earlier lines of output dropped]\n9\n10\n11");

  // The memo is cleared directly, not through the log, and the log must notice that and start
  // counting anew.
  FMemo.clear();
  Add("a");
  EXPECT_EQ(FMemo.toPlainText(), "a");
  Add("b\nc\nd");
  EXPECT_EQ(FMemo.toPlainText(), "[1 earlier lines of output dropped]\nb\nc\nd");
}

TEST(RunnerLogCharsTest, CharacterLimitDropsTheOldestLinesOfTheMemo)
{
  QPlainTextEdit Memo;
  // Three pieces of 4 characters make 12, over the limit of 10, so the oldest goes and 8 remain.
  // The note is itself longer than 10 characters and does not count.
  TRunnerLog Log(Memo, {100, 10});
  for (const char* Piece : {"aaaa", "bbbb", "cccc"}) {
    Log.AddPiece(Piece);
    Log.WriteAll();
  }
  EXPECT_EQ(Memo.toPlainText(), "[1 earlier lines of output dropped]\nbbbb\ncccc");
}

TEST(RunnerLogSliceTest, WriteAppendsASliceAtATimeAndSaysWhatIsLeft)
{
  QPlainTextEdit Memo;
  TRunnerLog Log(Memo);
  QString Piece;
  // Each number ends with a break, so the piece makes 5000 lines and an empty one after them, 5001
  // in all.
  for (int I = 0; I < 5000; ++I)
    Piece += QString::number(I) + u'\n';
  Log.AddPiece(Piece);

  // No time at all still writes one slice, so the log always moves on.
  EXPECT_TRUE(Log.Write(std::chrono::milliseconds(0)));
  const int AfterOne = Memo.document()->blockCount();
  EXPECT_GT(AfterOne, 1);
  EXPECT_LT(AfterOne, 5001);
  // Write returns true while lines are left, so the loop ends once the last slice is in the memo.
  while (Log.Write(std::chrono::milliseconds(0))) {
  }
  EXPECT_FALSE(Log.Pending());
  EXPECT_EQ(Memo.toPlainText(), Piece);
}

} // namespace
