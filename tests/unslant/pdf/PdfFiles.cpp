// SPDX-License-Identifier: MIT
#include "PdfFiles.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <functional>

namespace fixtures::pdf {

namespace {

[[nodiscard]] std::string ReferenceOf(QPDFObjectHandle Object)
{
  return std::to_string(Object.getObjectID()) + " " + std::to_string(Object.getGeneration()) + " R";
}

[[nodiscard]] std::string Digest(QPDFObjectHandle Stream)
{
  const std::shared_ptr<Buffer> Raw = Stream.getRawStreamData();
  const std::string Bytes(reinterpret_cast<const char*>(Raw->getBuffer()), Raw->getSize());
  return std::to_string(Bytes.size()) + " bytes, hash " + std::to_string(std::hash<std::string>{}(Bytes));
}

// Text as one PDF object: inside an array, since qpdf reads a bare "12 0 R" as three objects.
[[nodiscard]] QPDFObjectHandle Parsed(QPDF& Pdf, const std::string& Text)
{
  return QPDFObjectHandle::parse(&Pdf, "[" + Text + "]").getArrayItem(0);
}

struct TOpened {
  QPDF Pdf;
  explicit TOpened(const std::filesystem::path& Path)
  {
    Pdf.setSuppressWarnings(true);
    Pdf.processFile(Path.c_str());
  }
};

} // namespace

struct TPdfMaker::TState {
  QPDF Pdf;
  std::map<std::string, QPDFObjectHandle> Streams; // by reference
};

TPdfMaker::TPdfMaker() :
  FState(std::make_unique<TState>())
{
  FState->Pdf.emptyPDF();
}

TPdfMaker::~TPdfMaker() = default;

std::string TPdfMaker::Stream(const std::string& Dictionary, const std::string& Data)
{
  QPDFObjectHandle Object = QPDFObjectHandle::newStream(&FState->Pdf, Data);
  Object.replaceDict(QPDFObjectHandle::parse(&FState->Pdf, Dictionary));
  return FState->Streams.emplace(ReferenceOf(Object), Object).first->first;
}

std::string TPdfMaker::Image(const std::string& Keys, int Width, int Height, const std::string& Data)
{
  return Stream("<< /Type /XObject /Subtype /Image /Width " + std::to_string(Width) + " /Height "
                  + std::to_string(Height) + " " + Keys + " >>",
                Data);
}

void TPdfMaker::Replace(const std::string& Stream, const std::string& Dictionary)
{
  FState->Streams.at(Stream).replaceDict(QPDFObjectHandle::parse(&FState->Pdf, Dictionary));
}

void TPdfMaker::AddPage(const std::string& Content, const std::map<std::string, std::string>& XObjects,
                        double Width, double Height, const std::string& Extra)
{
  std::string Names;
  for (const auto& [Name, Reference] : XObjects)
    Names += Name + " " + Reference + " ";
  QPDFObjectHandle Page = QPDFObjectHandle::parse(
    &FState->Pdf, "<< /Type /Page /MediaBox [0 0 " + std::to_string(Width) + " " + std::to_string(Height)
                    + "] /Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> "
                    + "/XObject << " + Names + ">> >> " + Extra + " >>");
  if (!Content.empty())
    Page.replaceKey("/Contents", QPDFObjectHandle::newStream(&FState->Pdf, Content));
  QPDFPageDocumentHelper(FState->Pdf).addPage(QPDFPageObjectHelper(FState->Pdf.makeIndirectObject(Page)), false);
}

std::string TPdfMaker::Page(int Index)
{
  return ReferenceOf(QPDFPageDocumentHelper(FState->Pdf).getAllPages().at(static_cast<std::size_t>(Index)).getObjectHandle());
}

std::string TPdfMaker::Object(const std::string& Text)
{
  return ReferenceOf(FState->Pdf.makeIndirectObject(QPDFObjectHandle::parse(&FState->Pdf, Text)));
}

void TPdfMaker::SetCatalog(const std::string& Key, const std::string& Value)
{
  FState->Pdf.getRoot().replaceKey(Key, Parsed(FState->Pdf, Value));
}

void TPdfMaker::SetInfo(const std::string& Key, const std::string& Value)
{
  QPDFObjectHandle Trailer = FState->Pdf.getTrailer();
  if (!Trailer.getKey("/Info").isDictionary())
    Trailer.replaceKey("/Info", FState->Pdf.makeIndirectObject(QPDFObjectHandle::newDictionary()));
  Trailer.getKey("/Info").replaceKey(Key, Parsed(FState->Pdf, Value));
}

void TPdfMaker::SetPage(int Index, const std::string& Key, const std::string& Value)
{
  QPDFPageDocumentHelper(FState->Pdf)
    .getAllPages()
    .at(static_cast<std::size_t>(Index))
    .getObjectHandle()
    .replaceKey(Key, Parsed(FState->Pdf, Value));
}

void TPdfMaker::SetPageTree(const std::string& Key, const std::string& Value)
{
  FState->Pdf.getRoot().getKey("/Pages").replaceKey(Key, Parsed(FState->Pdf, Value));
}

void TPdfMaker::WriteCompact(const std::filesystem::path& Path)
{
  QPDFWriter Writer(FState->Pdf, Path.c_str());
  Writer.setObjectStreamMode(qpdf_o_generate);
  Writer.write();
}

void TPdfMaker::Write(const std::filesystem::path& Path, const char* User, const char* Owner)
{
  QPDFWriter Writer(FState->Pdf, Path.c_str());
  Writer.setCompressStreams(false);
  if (Owner != nullptr)
    Writer.setR6EncryptionParameters(User, Owner, true, true, true, true, true, true, qpdf_r3p_full, true);
  Writer.write();
}

std::vector<std::string> ImageStreams(const std::filesystem::path& Path)
{
  TOpened File(Path);
  std::vector<std::string> Streams;
  for (QPDFPageObjectHelper& Page : QPDFPageDocumentHelper(File.Pdf).getAllPages())
    Page.forEachImage(true, [&](QPDFObjectHandle& Image, QPDFObjectHandle&, std::string const&) {
      QPDFObjectHandle Dictionary = Image.getDict();
      QPDFObjectHandle Parameters = Dictionary.getKey("/DecodeParms");
      std::string Globals;
      if (Parameters.isDictionary() && Parameters.getKey("/JBIG2Globals").isStream()) {
        Globals = ", globals " + Digest(Parameters.getKey("/JBIG2Globals"));
        Parameters = Parameters.shallowCopy();
        Parameters.removeKey("/JBIG2Globals");
      }
      Streams.push_back(Dictionary.getKey("/Filter").unparse() + " " + Parameters.unparseResolved() + " "
                        + Digest(Image) + Globals);
    });
  return Streams;
}

std::string ContentOf(const std::filesystem::path& Path, int Index)
{
  TOpened File(Path);
  QPDFObjectHandle Contents = QPDFPageDocumentHelper(File.Pdf)
                                .getAllPages()
                                .at(static_cast<std::size_t>(Index))
                                .getObjectHandle()
                                .getKey("/Contents");
  if (!Contents.isStream())
    return Contents.unparse();
  const std::shared_ptr<Buffer> Raw = Contents.getRawStreamData();
  return std::string(reinterpret_cast<const char*>(Raw->getBuffer()), Raw->getSize());
}

namespace {

[[nodiscard]] std::string StringOf(QPDFObjectHandle Object)
{
  return Object.isString() ? Object.getUTF8Value() : Object.unparse();
}

[[nodiscard]] std::string BytesOf(QPDFObjectHandle Stream)
{
  if (!Stream.isStream())
    return "";
  const std::shared_ptr<Buffer> Data = Stream.getStreamData(qpdf_dl_generalized);
  return std::string(reinterpret_cast<const char*>(Data->getBuffer()), Data->getSize());
}

} // namespace

TDocumentFacts DocumentFactsOf(const std::filesystem::path& Path)
{
  TOpened File(Path);
  QPDFObjectHandle Root = File.Pdf.getRoot();
  TDocumentFacts Facts;
  Facts.Title = StringOf(File.Pdf.getTrailer().getKey("/Info").getKey("/Title"));
  Facts.Metadata = BytesOf(Root.getKey("/Metadata"));
  std::vector<QPDFPageObjectHelper> Pages = QPDFPageDocumentHelper(File.Pdf).getAllPages();
  for (QPDFObjectHandle Item = Root.getKey("/Outlines").getKey("/First"); Item.isDictionary();
       Item = Item.getKey("/Next")) {
    const QPDFObjGen Target = Item.getKey("/Dest").getArrayItem(0).getObjGen();
    std::size_t Page = 0;
    while (Page < Pages.size() && Pages[Page].getObjectHandle().getObjGen() != Target)
      ++Page;
    Facts.Outline.push_back(StringOf(Item.getKey("/Title")) + " -> page " + std::to_string(Page + 1));
  }
  Facts.PageLabels = Root.getKey("/PageLabels").unparseResolved();
  QPDFObjectHandle Annots = Pages.at(0).getObjectHandle().getKey("/Annots");
  for (QPDFObjectHandle Annot : Annots.isArray() ? Annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{})
    Facts.Annotations.push_back(Annot.getKey("/Subtype").unparse() + " " + Annot.getKey("/Rect").unparse() + " "
                                + StringOf(Annot.getKey("/T")));
  QPDFObjectHandle Fields = Root.getKey("/AcroForm").getKey("/Fields");
  for (QPDFObjectHandle Field : Fields.isArray() ? Fields.getArrayAsVector() : std::vector<QPDFObjectHandle>{})
    Facts.Fields.push_back(StringOf(Field.getKey("/T")) + " = " + StringOf(Field.getKey("/V")));
  for (const auto& [Object, Entry] : File.Pdf.getXRefTable())
    Facts.ObjectStreams = Facts.ObjectStreams || Entry.getType() == 2;
  return Facts;
}

std::string PageBoxes(const std::filesystem::path& Path, int Index)
{
  TOpened File(Path);
  QPDFPageObjectHelper Page = QPDFPageDocumentHelper(File.Pdf).getAllPages().at(static_cast<std::size_t>(Index));
  std::string Boxes;
  for (const char* Key : {"/MediaBox", "/CropBox", "/BleedBox", "/TrimBox", "/ArtBox", "/Rotate"})
    Boxes += std::string(Key) + " " + Page.getAttribute(Key, false).unparseResolved() + " ";
  return Boxes + "/UserUnit " + Page.getObjectHandle().getKey("/UserUnit").unparse();
}

TEncryption EncryptionOf(const std::filesystem::path& Path)
{
  TOpened File(Path);
  return {File.Pdf.isEncrypted(), File.Pdf.ownerPasswordMatched()};
}

} // namespace fixtures::pdf
