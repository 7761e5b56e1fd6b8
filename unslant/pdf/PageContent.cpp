// SPDX-License-Identifier: MIT
#include "PageContent.h"

#include <algorithm>
#include <deque>
#include <memory>

namespace unslant::pdf {

namespace {

// Content larger than this is not read for its one image: such a page is rendered (a scanned
// page's content is a few hundred bytes, with an OCR layer tens of kilobytes).
constexpr std::size_t MaxScannedContentBytes = std::size_t{16} << 20;

// Forms inside forms deeper than this are not followed: their page is rendered (real files
// nest two or three; a loop of forms would nest without end).
constexpr int MaxFormDepth = 8;

// The operands kept before an operator: no operator that matters here takes more.
constexpr std::size_t KeptOperands = 6;

// Less than this part of the image inside the visible box and the page is not "its image".
constexpr double MinVisiblePart = 0.5;

// Text render mode 3: neither filled nor stroked, as OCR layers are drawn.
constexpr int InvisibleText = 3;

// A fill's path this much (user space units) short of the visible box still covers it.
constexpr double CoverSlack = 0.5;

[[nodiscard]] bool IsIn(const std::string& Operator, std::initializer_list<const char*> Operators)
{
  return std::any_of(Operators.begin(), Operators.end(), [&](const char* O) { return Operator == O; });
}

[[nodiscard]] bool IsFill(const std::string& Operator)
{
  return IsIn(Operator, {"f", "F", "f*"});
}

[[nodiscard]] bool IsPainting(const std::string& Operator)
{
  return IsIn(Operator, {"S", "s", "f", "F", "f*", "B", "B*", "b", "b*", "sh", "BI", "ID"});
}

[[nodiscard]] bool IsPathMaking(const std::string& Operator)
{
  return IsIn(Operator, {"m", "l", "c", "v", "y", "h", "re"});
}

[[nodiscard]] bool Covers(const TBox& Outer, const TBox& Inner)
{
  return Outer.Left <= Inner.Left + CoverSlack && Outer.Bottom <= Inner.Bottom + CoverSlack
         && Outer.Right >= Inner.Right - CoverSlack && Outer.Top >= Inner.Top - CoverSlack;
}

[[nodiscard]] bool IsTextShowing(const std::string& Operator)
{
  return Operator == "Tj" || Operator == "TJ" || Operator == "'" || Operator == "\"";
}

// What the scan found so far, shared by a page's content and its forms'.
struct TFound {
  TBox Visible;
  int Images = 0;
  bool OtherPaint = false;
  QPDFObjectHandle Image;
  TMatrix Placement;

  [[nodiscard]] bool Decided() const { return OtherPaint || Images > 1; }
};

class TContentScan : public QPDFObjectHandle::ParserCallbacks {
public:
  TContentScan(TFound& Found, QPDFObjectHandle Resources, const TMatrix& Ctm, int FormDepth) :
    FFound(Found),
    FResources(std::move(Resources)),
    FFormDepth(FormDepth)
  {
    FNow.Ctm = Ctm;
  }

  void contentSize(size_t Size) override
  {
    if (Size > MaxScannedContentBytes) {
      FFound.OtherPaint = true;
      terminateParsing();
    }
  }

  void handleObject(QPDFObjectHandle Object) override
  {
    if (!Object.isOperator()) {
      FOperands.push_back(Object);
      if (FOperands.size() > KeptOperands)
        FOperands.pop_front();
      return;
    }
    Operator(Object.getOperatorValue());
    FOperands.clear();
    if (FFound.Decided())
      terminateParsing();
  }

  void handleEOF() override {}

private:
  struct TState {
    TMatrix Ctm;
    int TextMode = 0;
  };

  [[nodiscard]] double Number(std::size_t FromEnd) const
  {
    QPDFObjectHandle Operand = FOperands[FOperands.size() - FromEnd];
    return Operand.isNumber() ? Operand.getNumericValue() : 0.0;
  }

  void Operator(const std::string& Name)
  {
    if (Name == "q") {
      FStack.push_back(FNow);
    } else if (Name == "Q") {
      if (!FStack.empty()) {
        FNow = FStack.back();
        FStack.pop_back();
      }
    } else if (Name == "cm" && FOperands.size() >= 6) {
      const TMatrix M{Number(6), Number(5), Number(4), Number(3), Number(2), Number(1)};
      FNow.Ctm = Followed(M, FNow.Ctm);
    } else if (Name == "Tr" && !FOperands.empty()) {
      FNow.TextMode = static_cast<int>(Number(1));
    } else if (IsTextShowing(Name)) {
      FFound.OtherPaint = FFound.OtherPaint || FNow.TextMode != InvisibleText;
    } else if (IsPathMaking(Name)) {
      AddToPath(Name);
    } else if (IsPainting(Name)) {
      FFound.OtherPaint = FFound.OtherPaint || !(IsFill(Name) && IsBackground());
      FPath = TPath::None;
    } else if (Name == "n") {
      FPath = TPath::None;
    } else if (Name == "Do" && !FOperands.empty() && FOperands.back().isName()) {
      Draw(FOperands.back().getName());
    }
  }

  // The path being made: none, one rectangle (FRectangle, mapped to user space), or more.
  enum class TPath : std::uint8_t { None, Rectangle, Other };

  void AddToPath(const std::string& Name)
  {
    if (Name == "re" && FPath == TPath::None && FOperands.size() >= 4) {
      const TMatrix Rectangle{Number(2), 0, 0, Number(1), Number(4), Number(3)};
      FRectangle = UnitSquareBounds(Followed(Rectangle, FNow.Ctm));
      FPath = TPath::Rectangle;
    } else {
      FPath = TPath::Other;
    }
  }

  // A fill of the whole visible box under everything else is the page's background (as a
  // straightened page's corners are): one colour, nothing the detector could read.
  [[nodiscard]] bool IsBackground() const
  {
    return FPath == TPath::Rectangle && FFound.Images == 0 && !FFound.OtherPaint
           && Covers(FRectangle, FFound.Visible);
  }

  void Draw(const std::string& Name)
  {
    QPDFObjectHandle XObjects = FResources.isDictionary() ? FResources.getKey("/XObject") : QPDFObjectHandle();
    QPDFObjectHandle XObject = XObjects.isDictionary() ? XObjects.getKey(Name) : QPDFObjectHandle();
    if (!XObject.isStream())
      return; // draws nothing
    QPDFObjectHandle Subtype = XObject.getDict().getKey("/Subtype");
    if (Subtype.isNameAndEquals("/Image")) {
      if (++FFound.Images == 1) {
        FFound.Image = XObject;
        FFound.Placement = FNow.Ctm;
      }
    } else if (Subtype.isNameAndEquals("/Form")) {
      DrawForm(XObject);
    }
  }

  void DrawForm(QPDFObjectHandle Form)
  {
    if (FFormDepth >= MaxFormDepth) {
      FFound.OtherPaint = true;
      return;
    }
    QPDFObjectHandle Dictionary = Form.getDict();
    TMatrix Ctm = FNow.Ctm;
    QPDFObjectHandle Matrix = Dictionary.getKey("/Matrix");
    if (Matrix.isMatrix()) {
      const QPDFObjectHandle::Matrix M = Matrix.getArrayAsMatrix();
      Ctm = Followed({M.a, M.b, M.c, M.d, M.e, M.f}, Ctm);
    }
    QPDFObjectHandle Own = Dictionary.getKey("/Resources");
    TContentScan Inner(FFound, Own.isDictionary() ? Own : FResources, Ctm, FFormDepth + 1);
    Form.parseAsContents(&Inner);
  }

  TFound& FFound;
  QPDFObjectHandle FResources;
  int FFormDepth;
  TPath FPath = TPath::None;
  TBox FRectangle;
  TState FNow;
  std::vector<TState> FStack;
  std::deque<QPDFObjectHandle> FOperands;
};

// Whether the image drawn by Placement lies mostly within Visible.
[[nodiscard]] bool MostlyVisible(const TMatrix& Placement, const TBox& Visible)
{
  const TBox Drawn = UnitSquareBounds(Placement);
  const TBox Shown = Intersection(Drawn, Visible);
  if (Drawn.Empty() || Shown.Empty())
    return false;
  return Shown.Width() * Shown.Height() >= MinVisiblePart * Drawn.Width() * Drawn.Height();
}

[[nodiscard]] TBox BoxOf(QPDFObjectHandle Array)
{
  const QPDFObjectHandle::Rectangle R = Array.getArrayAsRectangle();
  return {R.llx, R.lly, R.urx, R.ury};
}

class TDepthCount : public QPDFObjectHandle::ParserCallbacks {
public:
  void handleObject(QPDFObjectHandle Object) override
  {
    if (!Object.isOperator())
      return;
    const std::string Name = Object.getOperatorValue();
    if (Name == "q")
      ++FDepth.End;
    else if (Name == "Q")
      FDepth.Lowest = std::min(FDepth.Lowest, --FDepth.End);
  }
  void handleEOF() override {}

  TStackDepth FDepth;
};

} // namespace

TBox VisibleBox(QPDFPageObjectHelper& Page)
{
  return Intersection(BoxOf(Page.getCropBox()), BoxOf(Page.getMediaBox()));
}

TPageContent ScanContent(QPDFPageObjectHelper& Page)
{
  TFound Found;
  Found.Visible = VisibleBox(Page);
  TContentScan Scan(Found, Page.getAttribute("/Resources", false), TMatrix{}, 0);
  Page.parseContents(&Scan);
  if (Found.OtherPaint || Found.Images > 1)
    return {TContentKind::Other, {}, {}};
  if (Found.Images == 0)
    return {};
  if (!MostlyVisible(Found.Placement, Found.Visible))
    return {TContentKind::Other, {}, {}};
  return {TContentKind::OneImage, Found.Image, Found.Placement};
}

TStackDepth StackDepth(QPDFPageObjectHelper& Page)
{
  TDepthCount Count;
  Page.parseContents(&Count);
  return Count.FDepth;
}

} // namespace unslant::pdf
