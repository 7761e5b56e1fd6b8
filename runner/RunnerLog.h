// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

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
};

// The runner's log: output handed to it is appended to the memo a slice at a time, so that no
// event-loop turn is spent on it for long, and the memo keeps only the newest lines within the
// limits. When lines were dropped, the memo's first line says how many.
class TRunnerLog {
public:
  explicit TRunnerLog(QPlainTextEdit& Memo, TLogLimits Limits = LogLimits);

  void AddPiece(const QString& Piece) { FPending.AddPiece(Piece); }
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
