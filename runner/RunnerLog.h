// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringDecoder>

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

class QPlainTextEdit;

// How much output a log keeps: the newest lines and characters; older ones are dropped.
struct TLogLimits {
  qsizetype MaxLines;
  qsizetype MaxChars;
};

// The log's bound: the newest 200 000 lines, and at most 20 million characters (40 MB of text) so
// that long lines cannot make it large either.
inline constexpr TLogLimits LogLimits = {200000, 20000000};

// A line longer than this continues on the next log line: the text widget lays out a line as a
// whole, and a tool writing without line breaks would otherwise freeze it.
inline constexpr qsizetype MaxLogLineChars = 1024;

// A tool's output read as UTF-8 however it is cut into pieces: a character split between two pieces
// comes whole with the second, and the text is that of the whole output. Every byte is kept: those
// that are not UTF-8 show as U+FFFD, a byte order mark as the character it encodes.
class TUtf8Stream {
public:
  [[nodiscard]] QString Decode(QByteArrayView Bytes);
  // The text of what is left at the end of the stream: a character cut off. The next call starts
  // a new stream.
  [[nodiscard]] QString Finish();

private:
  // Each piece is decoded on its own, without the bytes of a character it cuts off. (The stateful
  // decoder of Qt 6.4 drops the byte after a lead byte that a piece ends with when that byte is no
  // continuation.)
  QStringDecoder FDecoder{QStringConverter::Utf8, QStringConverter::Flag::Stateless
                                                    | QStringConverter::Flag::ConvertInitialBom};
  QByteArray FCutOff; // the start of a character that the next piece goes on with
};

// A bounded list of log lines: the newest lines within the limits, and how many older ones were
// dropped to stay within them.
class TLogLines {
public:
  explicit TLogLines(TLogLimits Limits = LogLimits) :
    FLimits(Limits)
  {
  }

  // Adds a piece of output as one log entry: it starts a new line, its own line breaks split it
  // further, and a trailing line break gives an empty last line.
  void AddPiece(const QString& Piece);
  // Adds a piece that goes on from the last one: its first line joins the last line of that piece,
  // so that pieces added this way give the lines of their joined text.
  void AddContinuation(const QString& Piece);
  // Moves every line of Other behind these, and its dropped count into this one's.
  void Append(TLogLines& Other);

  // Removes and returns lines from the front, joined by line breaks: at least one, at most
  // MaxLines, and no more once MaxChars characters are reached.
  [[nodiscard]] QString TakeFront(qsizetype MaxLines, qsizetype MaxChars);
  // Returns the number of lines dropped since the last call and restarts the count.
  [[nodiscard]] std::int64_t TakeDropped();

  [[nodiscard]] bool Empty() const { return FLines == 0; }
  [[nodiscard]] qsizetype Lines() const { return FLines; }
  [[nodiscard]] std::int64_t Dropped() const { return FDropped; }

private:
  struct TSpan {
    qsizetype Start;
    qsizetype Length;
  };
  // The text of one piece and its lines still held, from First on.
  struct TChunk {
    QString Text;
    std::vector<TSpan> Spans;
    std::size_t First = 0;
  };

  void PopFront();
  void DropBeyondLimits();

  TLogLimits FLimits;
  std::deque<TChunk> FChunks;
  qsizetype FLines = 0;
  qsizetype FChars = 0;
  std::int64_t FDropped = 0;
  // Whether the last line held is the last line of the last piece added.
  bool FLastPieceEndHeld = false;
};

// The runner's log: output handed to it is appended to the memo a slice at a time, so that no
// event-loop turn is spent on it for long, and the memo keeps only the newest lines within the
// limits. When lines were dropped, the memo's first line says how many.
class TRunnerLog {
public:
  explicit TRunnerLog(QPlainTextEdit& Memo, TLogLimits Limits = LogLimits);

  void AddPiece(const QString& Piece) { FPending.AddPiece(Piece); }
  // Goes on from the last piece while that is pending, else starts a line as a piece does.
  void AddContinuation(const QString& Piece) { FPending.AddContinuation(Piece); }
  void Add(TLogLines& Lines) { FPending.Append(Lines); }

  // Appends pending lines for about Budget; returns whether any are still pending.
  bool Write(std::chrono::milliseconds Budget);
  // Appends every pending line at once: for a few lines only.
  void WriteAll();
  [[nodiscard]] bool Pending() const { return !FPending.Empty(); }

  // The first line of a memo whose older lines were dropped.
  [[nodiscard]] static QString DroppedLine(std::int64_t Count);

private:
  void AppendSlice();
  void DropBeyondLimits();

  QPlainTextEdit& FMemo;
  TLogLimits FLimits;
  TLogLines FPending;
};
