// SPDX-License-Identifier: MIT
#include "ImageObject.h"

#include "QpdfPipes.h"

#include <algorithm>
#include <array>
#include <limits>

namespace unslant::pdf {

namespace {

// The longest side of an image decoded here: bigger ones go to the renderer (a 1200 dpi
// scan of a 2 m drawing is 95,000 pixels long).
constexpr int MaxImageSide = 1 << 20;

// Components of a DeviceN space at most (the PDF format's own limit).
constexpr int MaxComponents = 32;

// A stream may hold more than its samples need (a JPEG of noise, padding), up to this; a
// longer one is not what it says it is.
constexpr std::int64_t StreamSlackBytes = 1 << 20;

// A JBIG2Globals stream longer than this is no symbol dictionary of a page.
constexpr std::size_t MaxGlobalsBytes = std::size_t{64} << 20;

// A stream's bytes, decoded to Level, or none where it cannot be read or its bytes are more
// than Limit.
[[nodiscard]] std::optional<std::string> Decoded(QPDFObjectHandle Stream, std::size_t Limit,
                                                 qpdf_stream_decode_level_e Level = qpdf_dl_generalized)
{
  std::string Bytes;
  TLimitedBytes Pipe(Bytes, Limit);
  bool Filtered = false;
  try {
    if (!Stream.pipeStreamData(&Pipe, &Filtered, 0, Level, true, false))
      return std::nullopt;
  } catch (const TStopDecoding&) {
    return std::nullopt;
  }
  return Bytes;
}

// The palette entries an /Indexed space may have.
constexpr int MaxPaletteEntries = 256;

[[nodiscard]] bool IsName(QPDFObjectHandle Object, std::initializer_list<const char*> Names)
{
  return Object.isName()
         && std::any_of(Names.begin(), Names.end(), [&](const char* N) { return Object.getName() == N; });
}

[[nodiscard]] std::optional<TColourModel> ColourOf(QPDFObjectHandle Space, int Depth = 0);

// One palette entry's base colour (Components bytes of 0..255) as RGB.
void PutRgb(const TColourModel& Base, const std::uint8_t* Entry, std::vector<std::uint8_t>& Out)
{
  std::array<std::uint8_t, 3> Rgb{};
  switch (Base.Kind) {
  case TColourKind::Rgb:
    Rgb = {Entry[0], Entry[1], Entry[2]};
    break;
  case TColourKind::Cmyk:
    for (int C = 0; C < 3; ++C)
      Rgb[static_cast<std::size_t>(C)] = static_cast<std::uint8_t>((255 - Entry[C]) * (255 - Entry[3]) / 255);
    break;
  case TColourKind::Tints:
    Rgb.fill(static_cast<std::uint8_t>(255 - Entry[0]));
    break;
  case TColourKind::Grey:
  case TColourKind::Lab:
  case TColourKind::Indexed:
    Rgb.fill(Entry[0]);
    break;
  }
  Out.insert(Out.end(), Rgb.begin(), Rgb.end());
}

[[nodiscard]] std::optional<TColourModel> IndexedOf(QPDFObjectHandle Space, int Depth)
{
  if (Space.getArrayNItems() < 4)
    return std::nullopt;
  const std::optional<TColourModel> Base = ColourOf(Space.getArrayItem(1), Depth + 1);
  QPDFObjectHandle High = Space.getArrayItem(2);
  if (!Base || Base->Kind == TColourKind::Indexed || !High.isInteger())
    return std::nullopt;
  const int Entries = std::clamp(static_cast<int>(High.getIntValue()) + 1, 1, MaxPaletteEntries);
  QPDFObjectHandle Lookup = Space.getArrayItem(3);
  std::string Table = Lookup.isString() ? Lookup.getStringValue() : std::string();
  if (Lookup.isStream())
    Table = Decoded(Lookup, static_cast<std::size_t>(MaxPaletteEntries) * MaxComponents).value_or("");
  Table.resize(static_cast<std::size_t>(Entries) * Base->Components, '\0');
  TColourModel Colour{TColourKind::Indexed, 1, {}};
  for (int I = 0; I < Entries; ++I)
    PutRgb(*Base, reinterpret_cast<const std::uint8_t*>(Table.data()) + static_cast<std::size_t>(I) * Base->Components,
           Colour.Palette);
  return Colour;
}

[[nodiscard]] std::optional<TColourModel> IccOf(QPDFObjectHandle Profile, int Depth)
{
  if (!Profile.isStream())
    return std::nullopt;
  QPDFObjectHandle Dictionary = Profile.getDict();
  QPDFObjectHandle N = Dictionary.getKey("/N");
  if (N.isInteger()) {
    switch (N.getIntValue()) {
    case 1:
      return TColourModel{TColourKind::Grey, 1, {}};
    case 3:
      return TColourModel{TColourKind::Rgb, 3, {}};
    case 4:
      return TColourModel{TColourKind::Cmyk, 4, {}};
    default:
      break;
    }
  }
  return ColourOf(Dictionary.getKey("/Alternate"), Depth + 1);
}

// Deep enough for an Indexed space over an ICC profile with an alternate.
constexpr int MaxColourDepth = 4;

std::optional<TColourModel> ColourOf(QPDFObjectHandle Space, int Depth)
{
  if (Depth > MaxColourDepth)
    return std::nullopt;
  if (IsName(Space, {"/DeviceGray", "/G", "/CalGray"}))
    return TColourModel{TColourKind::Grey, 1, {}};
  if (IsName(Space, {"/DeviceRGB", "/RGB", "/CalRGB"}))
    return TColourModel{TColourKind::Rgb, 3, {}};
  if (IsName(Space, {"/DeviceCMYK", "/CMYK"}))
    return TColourModel{TColourKind::Cmyk, 4, {}};
  if (!Space.isArray() || Space.getArrayNItems() < 1)
    return std::nullopt;
  QPDFObjectHandle Family = Space.getArrayItem(0);
  if (Space.getArrayNItems() == 1)
    return ColourOf(Family, Depth + 1);
  if (IsName(Family, {"/CalGray"}))
    return TColourModel{TColourKind::Grey, 1, {}};
  if (IsName(Family, {"/CalRGB"}))
    return TColourModel{TColourKind::Rgb, 3, {}};
  if (IsName(Family, {"/Lab"}))
    return TColourModel{TColourKind::Lab, 3, {}};
  if (IsName(Family, {"/ICCBased"}))
    return IccOf(Space.getArrayItem(1), Depth);
  if (IsName(Family, {"/Indexed", "/I"}))
    return IndexedOf(Space, Depth);
  if (IsName(Family, {"/Separation"}))
    return TColourModel{TColourKind::Tints, 1, {}};
  if (IsName(Family, {"/DeviceN"}) && Space.getArrayItem(1).isArray()) {
    const int Count = Space.getArrayItem(1).getArrayNItems();
    if (Count >= 1 && Count <= MaxComponents)
      return TColourModel{TColourKind::Tints, Count, {}};
  }
  return std::nullopt;
}

[[nodiscard]] std::vector<QPDFObjectHandle> AsList(QPDFObjectHandle Object)
{
  if (Object.isArray())
    return Object.getArrayAsVector();
  if (Object.isNull())
    return {};
  return {Object};
}

[[nodiscard]] std::optional<TImageCodec> CodecOf(QPDFObjectHandle Filter)
{
  if (IsName(Filter, {"/DCTDecode", "/DCT"}))
    return TImageCodec::Jpeg;
  if (IsName(Filter, {"/CCITTFaxDecode", "/CCF"}))
    return TImageCodec::Ccitt;
  if (IsName(Filter, {"/JBIG2Decode"}))
    return TImageCodec::Jbig2;
  if (IsName(Filter, {"/JPXDecode"}))
    return TImageCodec::Jpx;
  return std::nullopt;
}

[[nodiscard]] bool IsGeneral(QPDFObjectHandle Filter)
{
  return IsName(Filter, {"/FlateDecode", "/Fl", "/LZWDecode", "/LZW", "/RunLengthDecode", "/RL",
                         "/ASCIIHexDecode", "/AHx", "/ASCII85Decode", "/A85"});
}

[[nodiscard]] bool Flag(QPDFObjectHandle Parameters, const char* Key, bool Default)
{
  QPDFObjectHandle Value = Parameters.isDictionary() ? Parameters.getKey(Key) : QPDFObjectHandle();
  return Value.isBool() ? Value.getBoolValue() : Default;
}

[[nodiscard]] int Integer(QPDFObjectHandle Parameters, const char* Key, int Default)
{
  QPDFObjectHandle Value = Parameters.isDictionary() ? Parameters.getKey(Key) : QPDFObjectHandle();
  return Value.isInteger() ? Value.getIntValueAsInt() : Default;
}

// The codec's own parameters, from the last filter's /DecodeParms.
bool TakeCodecParameters(TImageData& Data, QPDFObjectHandle Parameters)
{
  if (Data.Codec == TImageCodec::Ccitt) {
    Data.Ccitt = {Integer(Parameters, "/K", 0), Flag(Parameters, "/EndOfLine", false),
                  Flag(Parameters, "/EncodedByteAlign", false), Flag(Parameters, "/BlackIs1", false),
                  Integer(Parameters, "/Columns", 1728)};
  } else if (Data.Codec == TImageCodec::Jpeg) {
    Data.ColourTransform = Integer(Parameters, "/ColorTransform", -1);
  } else if (Data.Codec == TImageCodec::Jbig2 && Parameters.isDictionary()) {
    QPDFObjectHandle Globals = Parameters.getKey("/JBIG2Globals");
    if (Globals.isStream()) {
      std::optional<std::string> Bytes = Decoded(Globals, MaxGlobalsBytes);
      if (!Bytes)
        return false;
      Data.Jbig2Globals = std::move(*Bytes);
    }
  }
  return true;
}

// The filters: the general ones qpdf undoes, then at most one image coding, last.
bool TakeFilters(TImageData& Data, QPDFObjectHandle Dictionary)
{
  std::vector<QPDFObjectHandle> Filters = AsList(Dictionary.getKey("/Filter"));
  std::vector<QPDFObjectHandle> Parameters = AsList(Dictionary.getKey("/DecodeParms"));
  Parameters.resize(Filters.size(), QPDFObjectHandle::newNull());
  if (!Filters.empty()) {
    if (const std::optional<TImageCodec> Codec = CodecOf(Filters.back())) {
      Data.Codec = *Codec;
      if (!TakeCodecParameters(Data, Parameters.back()))
        return false;
      Filters.pop_back();
      Parameters.pop_back();
    }
  }
  if (!std::all_of(Filters.begin(), Filters.end(), IsGeneral))
    return false;
  if (!Filters.empty()) {
    Data.Filters = QPDFObjectHandle::newArray(Filters).unparseResolved();
    Data.FilterParameters = QPDFObjectHandle::newArray(Parameters).unparseResolved();
  }
  return true;
}

bool TakeColour(TImageData& Data, QPDFObjectHandle Dictionary)
{
  if (Flag(Dictionary, "/ImageMask", false)) {
    Data.Bits = 1;
    Data.Colour = {TColourKind::Grey, 1, {}};
    return true;
  }
  QPDFObjectHandle Space = Dictionary.getKey("/ColorSpace");
  if (Space.isNull() && Data.Codec == TImageCodec::Jpx) {
    Data.ColourGiven = false;
    return true;
  }
  const std::optional<TColourModel> Colour = ColourOf(Space);
  if (!Colour)
    return false;
  Data.Colour = *Colour;
  return true;
}

[[nodiscard]] bool BitsSupported(int Bits)
{
  return Bits == 1 || Bits == 2 || Bits == 4 || Bits == 8 || Bits == 16;
}

} // namespace

std::optional<TImageData> ImageDataOf(QPDFObjectHandle Image, bool ReadBytes)
{
  QPDFObjectHandle Dictionary = Image.getDict();
  TImageData Data;
  Data.Width = Integer(Dictionary, "/Width", 0);
  Data.Height = Integer(Dictionary, "/Height", 0);
  Data.Bits = Integer(Dictionary, "/BitsPerComponent", 8);
  if (Data.Width < 1 || Data.Height < 1 || Data.Width > MaxImageSide || Data.Height > MaxImageSide
      || !TakeFilters(Data, Dictionary) || !TakeColour(Data, Dictionary))
    return std::nullopt;
  if (Data.Codec == TImageCodec::Jbig2 || Data.Codec == TImageCodec::Ccitt)
    Data.Bits = 1;
  if (!BitsSupported(Data.Bits) || (Data.Colour.Kind == TColourKind::Indexed && Data.Bits > 8))
    return std::nullopt;
  QPDFObjectHandle Decode = Dictionary.getKey("/Decode");
  if (Decode.isArray() && Decode.getArrayNItems() >= 2 * Data.Colour.Components)
    for (QPDFObjectHandle Value : Decode.getArrayAsVector())
      Data.Decode.push_back(Value.isNumber() ? Value.getNumericValue() : 0.0);
  // JPEG 2000 names its components in its own header, four at most for a page.
  const int Components = Data.ColourGiven ? Data.Colour.Components : 4;
  const std::int64_t SampleBytes = (std::int64_t{Data.Width} * Components * Data.Bits + 7) / 8 * Data.Height;
  QPDFObjectHandle Length = Dictionary.getKey("/Length");
  const std::int64_t MaxBytes = 2 * SampleBytes + StreamSlackBytes;
  if (Length.isInteger() && Length.getIntValue() > MaxBytes)
    return std::nullopt;
  if (!ReadBytes)
    return Data;
  std::optional<std::string> Raw = Decoded(Image, static_cast<std::size_t>(MaxBytes), qpdf_dl_none);
  if (!Raw)
    return std::nullopt;
  Data.Raw = std::move(*Raw);
  return Data;
}

} // namespace unslant::pdf
