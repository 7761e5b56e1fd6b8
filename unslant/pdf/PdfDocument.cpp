// SPDX-License-Identifier: MIT
#include "PdfDocument.h"

#include "ImageDecode.h"
#include "ImageObject.h"
#include "PageContent.h"
#include "PdfError.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/Pl_Discard.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <set>
#include <system_error>
#include <unistd.h>

namespace unslant::pdf {

namespace {

// Forms inside forms followed when checking a damaged file for lost images.
constexpr int MaxCheckedFormDepth = 8;

// qpdf's own errors name the file; ours leave that to the caller. Whatever else qpdf throws
// on a hostile file is a TPdfError too; a failed write stays a system error.
template <typename TWork>
auto Guarded(TWork&& Work) -> decltype(Work())
{
  try {
    return Work();
  } catch (const TPdfError&) {
    throw;
  } catch (const std::system_error&) {
    throw;
  } catch (const QPDFExc& Error) {
    if (Error.getErrorCode() == qpdf_e_password)
      throw TPdfError("PDF is encrypted: a password is needed");
    throw TPdfError(Error.getMessageDetail());
  } catch (const std::exception& Error) {
    throw TPdfError(Error.what());
  }
}

// Output to a descriptor the caller owns.
class TDescriptorPipe : public Pipeline {
public:
  explicit TDescriptorPipe(int Descriptor) :
    Pipeline("output", nullptr),
    FDescriptor(Descriptor)
  {
  }

  void write(unsigned char const* Data, size_t Length) override
  {
    while (Length > 0) {
      const ssize_t Written = ::write(FDescriptor, Data, Length);
      if (Written < 0 && errno == EINTR)
        continue;
      if (Written <= 0)
        throw std::system_error(errno, std::generic_category(), "write");
      Data += Written;
      Length -= static_cast<std::size_t>(Written);
    }
  }
  void finish() override {}

private:
  int FDescriptor;
};

[[nodiscard]] int QuarterTurns(QPDFObjectHandle Rotate)
{
  const long long Degrees = Rotate.isInteger() ? Rotate.getIntValue() : 0;
  // Not a multiple of 90: not a rotation the format knows, shown unturned.
  if (Degrees % 90 != 0)
    return 0;
  return static_cast<int>(((Degrees / 90) % 4 + 4) % 4);
}

// An indirect reference whose object is gone: qpdf reads it as null.
[[nodiscard]] bool Gone(QPDFObjectHandle Object)
{
  return Object.isIndirect() && Object.isNull();
}

// What damage lost: objects a page names that are gone, and, in a file qpdf had to repair,
// streams that cannot be read whole.
class TLossCheck {
public:
  TLossCheck(QPDF& Pdf, bool ReadStreams) :
    FPdf(Pdf),
    FReadStreams(ReadStreams)
  {
  }

  void Page(QPDFPageObjectHelper& Page, int Index)
  {
    FPage = Index;
    QPDFObjectHandle Contents = Page.getObjectHandle().getKey("/Contents");
    if (Gone(Contents))
      Lost("content");
    for (QPDFObjectHandle Stream : Contents.isArray() ? Contents.getArrayAsVector()
                                                       : std::vector<QPDFObjectHandle>{Contents})
      if (!Stream.isNull() && (!Stream.isStream() || !ReadsWhole(Stream)))
        Lost("content");
    Resources(Page.getAttribute("/Resources", false), 0);
  }

private:
  void Resources(QPDFObjectHandle Resources, int Depth)
  {
    QPDFObjectHandle XObjects = Resources.isDictionary() ? Resources.getKey("/XObject") : QPDFObjectHandle();
    if (!XObjects.isDictionary())
      return;
    for (auto [Name, XObject] : XObjects.getDictAsMap()) {
      if (Gone(XObject) || (XObject.isStream() && !ReadsWhole(XObject)))
        Lost("image " + Name);
      if (!XObject.isStream() || !FChecked.insert(XObject.getObjGen()).second)
        continue;
      QPDFObjectHandle Dictionary = XObject.getDict();
      if (Dictionary.getKey("/Subtype").isNameAndEquals("/Form") && Depth < MaxCheckedFormDepth)
        TLossCheck::Resources(Dictionary.getKey("/Resources"), Depth + 1);
    }
  }

  // Decoded where qpdf can (a cut Flate stream fails), else read as stored; no new warning.
  [[nodiscard]] bool ReadsWhole(QPDFObjectHandle Stream)
  {
    if (!FReadStreams)
      return true;
    const std::size_t Before = FPdf.numWarnings();
    Pl_Discard Discard;
    bool Filtered = false;
    const bool Read = Stream.pipeStreamData(&Discard, &Filtered, 0, qpdf_dl_generalized, false, false);
    return Read && FPdf.numWarnings() == Before;
  }

  [[noreturn]] void Lost(const std::string& What) const
  {
    throw TPdfError("the PDF is damaged: page " + std::to_string(FPage + 1) + " lost its " + What);
  }

  QPDF& FPdf;
  bool FReadStreams;
  int FPage = 0;
  std::set<QPDFObjGen> FChecked;
};

[[nodiscard]] std::string Number(double Value)
{
  char Text[32];
  std::snprintf(Text, sizeof Text, "%.6f", Value);
  return Text;
}

// Page drawn turned clockwise on screen by ClockwiseDeg about the centre of its visible box, the
// corners it uncovers filled with Background: its content between two new streams of Pdf.
void Wrap(QPDF& Pdf, QPDFPageObjectHelper& Page, double ClockwiseDeg, std::uint32_t Background)
{
  const TBox Box = VisibleBox(Page);
  const TMatrix M = ClockwiseAbout(ClockwiseDeg, (Box.Left + Box.Right) / 2, (Box.Bottom + Box.Top) / 2);
  // More Q than q in the content would undo the turn: as many q after it as it has too many.
  const TStackDepth Depth = StackDepth(Page);
  const int Extra = -Depth.Lowest;
  const auto Level = [&](int Shift) { return Number(((Background >> Shift) & 0xFF) / 255.0); };
  const std::string Rectangle = Number(Box.Left) + " " + Number(Box.Bottom) + " " + Number(Box.Width()) + " "
                                + Number(Box.Height()) + " re\nf\n";
  // Each fill in a q/Q of its own, so the content starts with the graphics state it was made
  // for (an image mask is painted in the fill colour); the turned page's own paper is white,
  // as a viewer shows it, and only the corners it leaves take the background.
  std::string Before = "q\n" + Level(16) + " " + Level(8) + " " + Level(0) + " rg\n" + Rectangle + "Q\nq\n"
                       + Number(M.A) + " " + Number(M.B) + " " + Number(M.C) + " " + Number(M.D) + " "
                       + Number(M.E) + " " + Number(M.F) + " cm\nq\n1 g\n" + Rectangle + "Q\n";
  for (int I = 0; I < Extra; ++I)
    Before += "q\n";
  std::string After = "\n";
  for (int I = 0; I < 1 + Extra + Depth.End; ++I)
    After += "Q\n";
  Page.addPageContents(QPDFObjectHandle::newStream(&Pdf, Before), true);
  Page.addPageContents(QPDFObjectHandle::newStream(&Pdf, After), false);
}

} // namespace

double TPageGeometry::DisplayedWidth() const
{
  return (Rotate % 180 == 0 ? Visible.Width() : Visible.Height()) * UserUnit;
}

double TPageGeometry::DisplayedHeight() const
{
  return (Rotate % 180 == 0 ? Visible.Height() : Visible.Width()) * UserUnit;
}

struct TPdfDocument::TState {
  std::string Path;
  QPDF Pdf;
  std::vector<QPDFPageObjectHelper> Pages;
  std::size_t WarningsChecked = 0; // qpdf's warnings when the pages were last checked
};

TPdfDocument::TPdfDocument(const std::string& Path) :
  FState(std::make_unique<TState>())
{
  FState->Path = Path;
  QPDF& Pdf = FState->Pdf;
  Pdf.setSuppressWarnings(true);
  Guarded([&] {
    Pdf.processFile(Path.c_str(), "");
    FState->Pages = QPDFPageDocumentHelper(Pdf).getAllPages();
    QPDFObjectHandle Count = Pdf.getRoot().getKey("/Pages").getKey("/Count");
    const auto Found = static_cast<long long>(FState->Pages.size());
    if (Pdf.anyWarnings() && Count.isInteger() && Count.getIntValue() > Found)
      throw TPdfError("the PDF is damaged: " + std::to_string(Count.getIntValue() - Found) + " of its "
                      + std::to_string(Count.getIntValue()) + " pages are lost");
    // Objects are read as they are asked for: damage may show only now, and then every stream
    // is read too.
    CheckPages(false);
    if (Pdf.anyWarnings())
      CheckPages(true);
  });
}

void TPdfDocument::CheckPages(bool ReadStreams)
{
  TLossCheck Check(FState->Pdf, ReadStreams);
  for (std::size_t I = 0; I < FState->Pages.size(); ++I)
    Check.Page(FState->Pages[I], static_cast<int>(I));
  FState->WarningsChecked = FState->Pdf.numWarnings();
}

TPdfDocument::~TPdfDocument() = default;

const std::string& TPdfDocument::Path() const
{
  return FState->Path;
}

int TPdfDocument::PageCount() const
{
  return static_cast<int>(FState->Pages.size());
}

bool TPdfDocument::Repaired() const
{
  return FState->Pdf.anyWarnings();
}

TPageGeometry TPdfDocument::Geometry(int Index) const
{
  return Guarded([&] {
    QPDFPageObjectHelper& Page = FState->Pages.at(static_cast<std::size_t>(Index));
    QPDFObjectHandle Unit = Page.getObjectHandle().getKey("/UserUnit");
    const double UserUnit = Unit.isNumber() && Unit.getNumericValue() > 0 ? Unit.getNumericValue() : 1.0;
    return TPageGeometry{VisibleBox(Page), 90 * QuarterTurns(Page.getAttribute("/Rotate", false)), UserUnit};
  });
}

TDetectionJob TPdfDocument::DetectionJob(int Index, const TDecodeLimits& Limits, bool ReadImage)
{
  return Guarded([&] {
    TDetectionJob Job;
    Job.Index = Index;
    Job.Geometry = Geometry(Index);
    const TPageContent Content = ScanContent(FState->Pages.at(static_cast<std::size_t>(Index)));
    if (Content.Kind == TContentKind::Nothing)
      return Job;
    Job.Kind = TPageKind::Rendered;
    if (Content.Kind != TContentKind::OneImage)
      return Job;
    std::optional<TImageData> Image = ImageDataOf(Content.Image, ReadImage);
    if (!Image || !DecodesHere(*Image, Limits))
      return Job;
    Job.Kind = TPageKind::Image;
    const TMatrix& M = Content.Placement;
    Job.Grid = PixelsOnScreen(M, Image->Width, Image->Height, Job.Geometry.Rotate);
    const double Inch = 72.0 / Job.Geometry.UserUnit; // user space units
    Job.XDpi = Image->Width * Inch / std::hypot(M.A, M.B);
    Job.YDpi = Image->Height * Inch / std::hypot(M.C, M.D);
    Job.Image = std::move(*Image);
    return Job;
  });
}

void TPdfDocument::Turn(int Index, double ClockwiseDeg, std::uint32_t Background)
{
  if (ClockwiseDeg == 0.0)
    return;
  Guarded([&] { Wrap(FState->Pdf, FState->Pages.at(static_cast<std::size_t>(Index)), ClockwiseDeg, Background); });
}

std::string TPdfDocument::PageAlone(int Index, double ClockwiseDeg, std::uint32_t Background)
{
  return Guarded([&] {
    QPDFPageObjectHelper& Page = FState->Pages.at(static_cast<std::size_t>(Index));
    QPDFObjectHandle Own = Page.getObjectHandle();
    // What the new file takes, copied in one go: a reference to another page becomes null.
    QPDFObjectHandle Taken = QPDFObjectHandle::newDictionary();
    Taken.replaceKey("/Resources", Page.getAttribute("/Resources", false));
    Taken.replaceKey("/Contents", Own.getKey("/Contents"));
    Taken.replaceKey("/Group", Own.getKey("/Group"));
    Taken.replaceKey("/OCProperties", FState->Pdf.getRoot().getKey("/OCProperties"));
    QPDF Alone;
    Alone.emptyPDF();
    QPDFObjectHandle Copied = Alone.copyForeignObject(FState->Pdf.makeIndirectObject(Taken));
    const TBox Box = VisibleBox(Page);
    QPDFObjectHandle Drawn = QPDFObjectHandle::newDictionary();
    Drawn.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    Drawn.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                    Box.Left, Box.Bottom, Box.Right, Box.Top)));
    Drawn.replaceKey("/Rotate", QPDFObjectHandle::newInteger(Geometry(Index).Rotate));
    for (const char* Key : {"/Resources", "/Contents", "/Group"})
      Drawn.replaceKey(Key, Copied.getKey(Key));
    Alone.getRoot().replaceKey("/OCProperties", Copied.getKey("/OCProperties"));
    QPDFPageObjectHelper Single(Alone.makeIndirectObject(Drawn));
    QPDFPageDocumentHelper(Alone).addPage(Single, false);
    if (ClockwiseDeg != 0.0)
      Wrap(Alone, Single, ClockwiseDeg, Background);
    QPDFWriter Writer(Alone);
    Writer.setOutputMemory();
    Writer.setCompressStreams(false);
    Writer.setDecodeLevel(qpdf_dl_none);
    Writer.write();
    const std::shared_ptr<Buffer> Bytes = Writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(Bytes->getBuffer()), Bytes->getSize());
  });
}

void TPdfDocument::Write(int Descriptor)
{
  Guarded([&] {
    TDescriptorPipe Out(Descriptor);
    QPDFWriter Writer(FState->Pdf);
    Writer.setOutputPipeline(&Out);
    // Every stream as it was read: none decoded, none compressed anew.
    Writer.setCompressStreams(false);
    Writer.setDecodeLevel(qpdf_dl_none);
    Writer.write();
    // Damage found only as the pages were detected or their streams copied: the output stands
    // only if it lost nothing.
    if (FState->Pdf.numWarnings() > FState->WarningsChecked)
      CheckPages(true);
  });
}

} // namespace unslant::pdf
