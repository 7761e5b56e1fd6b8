// SPDX-License-Identifier: MIT
#include "JpegWriter.h"

#include "ExifBlock.h"
#include "OrderedTasks.h"
#include "RowSink.h"
#include "SaveSettings.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace unslant {

namespace {

using vips::VImage;

// Raw bytes a band holds at most (at least one MCU row): the bands in flight add little
// memory, and a band's restart marker and padding next to nothing to the file.
constexpr std::size_t BandBytes = 256 * 1024;
// The largest side a JPEG file holds.
constexpr int MaxSide = 65535;

[[nodiscard]] unsigned Get16(const std::string& Bytes, std::size_t At)
{
  return (static_cast<unsigned char>(Bytes[At]) << 8) | static_cast<unsigned char>(Bytes[At + 1]);
}

void Put16(std::string& Bytes, std::size_t At, unsigned Value)
{
  Bytes[At] = static_cast<char>((Value >> 8) & 0xFF);
  Bytes[At + 1] = static_cast<char>(Value & 0xFF);
}

// What the compressed bands are written with: libvips' markers for the image.
struct TJpegLayout {
  std::string Head; // from the start of the file to the scan, with the image's size
  std::string Scan; // the scan's marker and header
  std::vector<std::pair<int, int>> Sampling; // each component's sampling factors
  int McuWidth = 8;
  int McuHeight = 8;
};

// Throws where the tables Head defines are not those libjpeg codes the bands with.
void CheckTables(const std::string& Head, int Bands, int Quality);

// libvips' own markers for Image, from its saver's file of the image's top-left corner: the
// same EXIF, profile, tables and sampling, the image's size put in. Its tables are checked to
// be those the bands are coded with.
[[nodiscard]] TJpegLayout LayoutOf(const VImage& Image, int Quality)
{
  const VImage Corner = Image.crop(0, 0, std::min(Image.width(), 16), std::min(Image.height(), 16));
  void* Data = nullptr;
  std::size_t Size = 0;
  Corner.write_to_buffer(".jpg", &Data, &Size, VImage::option()->set("Q", Quality));
  const std::unique_ptr<void, decltype(&g_free)> Owned(Data, g_free);
  std::string File(static_cast<const char*>(Data), Size);
  TJpegLayout Layout;
  for (std::size_t At = 2; At + 4 <= File.size();) {
    const unsigned Marker = static_cast<unsigned char>(File[At + 1]);
    const std::size_t Length = Get16(File, At + 2);
    if (static_cast<unsigned char>(File[At]) != 0xFF || At + 2 + Length > File.size())
      break;
    if (Marker == 0xDA) {
      Layout.Head = File.substr(0, At);
      Layout.Scan = File.substr(At, 2 + Length);
      CheckTables(Layout.Head, Image.bands(), Quality);
      return Layout;
    }
    if (Marker == 0xC0 && Length >= 8) {
      Put16(File, At + 5, static_cast<unsigned>(Image.height()));
      Put16(File, At + 7, static_cast<unsigned>(Image.width()));
      const int Components = static_cast<unsigned char>(File[At + 9]);
      for (int Index = 0;
           Index < Components && 13 + 3 * static_cast<std::size_t>(Index) <= 2 + Length; ++Index) {
        const int Factors = static_cast<unsigned char>(File[At + 11 + 3 * Index]);
        Layout.Sampling.emplace_back(Factors >> 4, Factors & 0x0F);
        Layout.McuWidth = std::max(Layout.McuWidth, 8 * (Factors >> 4));
        Layout.McuHeight = std::max(Layout.McuHeight, 8 * (Factors & 0x0F));
      }
      // One component is coded block by block, whatever its factors.
      if (Components == 1)
        Layout.McuWidth = Layout.McuHeight = 8;
    } else if (Marker == 0xC1 || Marker == 0xC2 || Marker == 0xC3) {
      break;
    } else if (Marker == 0xE1 && File.compare(At + 4, 6, std::string("Exif\0\0", 6)) == 0) {
      std::string Block = File.substr(At + 10, Length - 8);
      TExifBlock(Block, 0).SetDimensions(static_cast<unsigned>(Image.width()),
                                         static_cast<unsigned>(Image.height()));
      File.replace(At + 10, Length - 8, Block);
    }
    At += 2 + Length;
  }
  throw vips::VError("libvips wrote no baseline JPEG scan");
}

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JumpOut(j_common_ptr Info)
{
  auto* Error = reinterpret_cast<TJpegError*>(Info->err);
  Error->Manager.format_message(Info, Error->Message);
  std::longjmp(Error->Jump, 1);
}

void IgnoreMessage(j_common_ptr) {}

// Runs Code on a compressor that writes into Out (malloc'd); false with Error's message when
// libjpeg failed. No object with a destructor lives here or in Code, which the jump out of
// libjpeg would skip.
template <typename TCode>
bool Compressing(unsigned char** Out, unsigned long* Size, TJpegError& Error, const TCode& Code)
{
  jpeg_compress_struct Info;
  Info.err = jpeg_std_error(&Error.Manager);
  Error.Manager.error_exit = JumpOut;
  Error.Manager.output_message = IgnoreMessage;
  if (setjmp(Error.Jump)) {
    jpeg_destroy_compress(&Info);
    return false;
  }
  jpeg_create_compress(&Info);
  jpeg_mem_dest(&Info, Out, Size);
  Code(Info);
  jpeg_destroy_compress(&Info);
  return true;
}

// What Code has a compressor write (Compressing). Throws vips::VError with libjpeg's message.
template <typename TCode>
[[nodiscard]] std::string Compressed(const TCode& Code)
{
  unsigned char* Out = nullptr;
  unsigned long Size = 0;
  TJpegError Error{};
  const bool Done = Compressing(&Out, &Size, Error, Code);
  const std::unique_ptr<unsigned char, decltype(&std::free)> Owned(Out, std::free);
  if (!Done)
    throw vips::VError(std::string("libjpeg: ") + Error.Message);
  return {reinterpret_cast<const char*>(Out), Size};
}

// Info set for Bands at Quality as every band is coded: libjpeg's tables for that quality.
void SetCoding(jpeg_compress_struct& Info, int Bands, int Quality)
{
  Info.input_components = Bands;
  Info.in_color_space = Bands == 3 ? JCS_RGB : JCS_GRAYSCALE;
  jpeg_set_defaults(&Info);
  jpeg_set_quality(&Info, Quality, TRUE);
}

// Each quantisation and Huffman table a stream's DQT and DHT segments define, by its marker
// and the byte that names it (class and number), up to the first scan.
[[nodiscard]] std::map<std::pair<int, int>, std::string> TablesIn(const std::string& Stream)
{
  std::map<std::pair<int, int>, std::string> Tables;
  for (std::size_t At = 2; At + 4 <= Stream.size();) {
    const int Marker = static_cast<unsigned char>(Stream[At + 1]);
    const std::size_t End = std::min(Stream.size(), At + 2 + Get16(Stream, At + 2));
    if (Marker == 0xDA || Marker == 0xD9)
      break;
    for (std::size_t Table = At + 4; (Marker == 0xDB || Marker == 0xC4) && Table < End;) {
      const int Name = static_cast<unsigned char>(Stream[Table]);
      std::size_t Bytes = 1 + ((Name >> 4) ? 128 : 64); // a DQT table of 16 or 8 bits
      if (Marker == 0xC4) {
        Bytes = 17;
        for (std::size_t Count = Table + 1; Count < Table + 17 && Count < End; ++Count)
          Bytes += static_cast<unsigned char>(Stream[Count]);
      }
      Tables[{Marker, Name}] = Stream.substr(Table, std::min(Bytes, End - Table));
      Table += Bytes;
    }
    At = End;
  }
  return Tables;
}

void CheckTables(const std::string& Head, int Bands, int Quality)
{
  const auto Coded = TablesIn(Compressed([&](jpeg_compress_struct& Info) {
    SetCoding(Info, Bands, Quality);
    jpeg_write_tables(&Info);
  }));
  const auto Declared = TablesIn(Head);
  const bool Same =
    !Declared.empty() && std::all_of(Declared.begin(), Declared.end(), [&](const auto& Table) {
      const auto Found = Coded.find(Table.first);
      return Found != Coded.end() && Found->second == Table.second;
    });
  if (!Same)
    throw vips::VError("libvips' JPEG tables are not those libjpeg codes with");
}

// A band's entropy-coded data: libjpeg's file of its rows, with the layout's sampling and no
// tables, without its markers.
[[nodiscard]] std::string EncodedBand(std::vector<unsigned char> Rows, int Width, int Bands,
                                      int Quality, const TJpegLayout& Layout)
{
  const int Height = static_cast<int>(Rows.size() / (static_cast<std::size_t>(Width) * Bands));
  const std::string File = Compressed([&](jpeg_compress_struct& Info) {
    Info.image_width = static_cast<JDIMENSION>(Width);
    Info.image_height = static_cast<JDIMENSION>(Height);
    SetCoding(Info, Bands, Quality);
    for (int Index = 0;
         Index < Info.num_components && Index < static_cast<int>(Layout.Sampling.size()); ++Index) {
      Info.comp_info[Index].h_samp_factor = Layout.Sampling[Index].first;
      Info.comp_info[Index].v_samp_factor = Layout.Sampling[Index].second;
    }
    Info.write_JFIF_header = FALSE;
    Info.write_Adobe_marker = FALSE;
    jpeg_suppress_tables(&Info, TRUE);
    jpeg_start_compress(&Info, FALSE);
    const std::size_t RowBytes = static_cast<std::size_t>(Width) * Bands;
    while (Info.next_scanline < Info.image_height) {
      JSAMPROW Row = const_cast<JSAMPROW>(Rows.data() + Info.next_scanline * RowBytes);
      jpeg_write_scanlines(&Info, &Row, 1);
    }
    jpeg_finish_compress(&Info);
  });
  // Past the markers to the scan's data, which runs to the end-of-image marker.
  for (std::size_t At = 2; At + 4 <= File.size();) {
    const std::size_t Length = Get16(File, At + 2);
    if (static_cast<unsigned char>(File[At + 1]) == 0xDA && File.size() >= At + 2 + Length + 2)
      return File.substr(At + 2 + Length, File.size() - 2 - (At + 2 + Length));
    At += 2 + Length;
  }
  throw vips::VError("libjpeg wrote no scan");
}

// The MCUs in a row of Layout's MCUs across Width pixels.
[[nodiscard]] int McusPerRow(int Width, const TJpegLayout& Layout)
{
  return (Width + Layout.McuWidth - 1) / Layout.McuWidth;
}

// The rows of a band: whole MCU rows, as many as fit in BandBytes, at least one; no more MCUs
// than a restart interval counts in its 16 bits.
[[nodiscard]] int BandRowsFor(int Width, int Bands, const TJpegLayout& Layout)
{
  const std::size_t RowBytes = static_cast<std::size_t>(Width) * Bands;
  const int McuRows = std::clamp(static_cast<int>(BandBytes / (RowBytes * Layout.McuHeight)), 1,
                                 0xFFFF / McusPerRow(Width, Layout));
  return McuRows * Layout.McuHeight;
}

// The rows of a page on their way to the file, from libvips' write thread in order.
class TJpegSink {
public:
  TJpegSink(const VImage& Image, int Quality, int Descriptor) :
    FDescriptor(Descriptor),
    FWidth(Image.width()),
    FHeight(Image.height()),
    FBands(Image.bands()),
    FQuality(QualityOf(Quality)),
    FLayout(std::make_shared<const TJpegLayout>(LayoutOf(Image, FQuality))),
    FBandRows(BandRowsFor(FWidth, FBands, *FLayout)),
    FCompressing(static_cast<std::size_t>(FBandRows) * FWidth * FBands, vips_concurrency_get())
  {
    std::string Restart("\xFF\xDD\x00\x04\x00\x00", 6);
    Put16(Restart, 4,
          static_cast<unsigned>(FBandRows / FLayout->McuHeight * McusPerRow(FWidth, *FLayout)));
    Write(FLayout->Head + Restart + FLayout->Scan);
  }
  // The bands still compressing end before the sink's members go.
  ~TJpegSink() { FCompressing.Wait(); }
  TJpegSink(const TJpegSink&) = delete;
  TJpegSink& operator=(const TJpegSink&) = delete;

  // Rows Top .. Top + Rows - 1 of the page. Throws vips::VError.
  void Take(const VipsPel* Pixels, std::ptrdiff_t Stride, int Top, int Rows)
  {
    const std::size_t RowBytes = static_cast<std::size_t>(FWidth) * FBands;
    for (int Row = 0; Row < Rows; ++Row) {
      // The band's room, whole: grown row by row it would take up to twice its bytes.
      if (FRows.empty())
        FRows.reserve(static_cast<std::size_t>(FBandRows) * RowBytes);
      FRows.insert(FRows.end(), Pixels + Row * Stride, Pixels + Row * Stride + RowBytes);
      const int Done = Top + Row + 1;
      if (Done % FBandRows == 0 || Done == FHeight)
        Send();
    }
  }

  // Writes the bands still compressing and the file's end. Throws vips::VError.
  void Finish()
  {
    FCompressing.Finish([this](const std::string& Band) { WriteBand(Band); });
    Write("\xFF\xD9");
  }

private:
  void Send()
  {
    // The band's task holds what it reads.
    FCompressing.Add(
      [Rows = std::move(FRows), Width = FWidth, Bands = FBands, Quality = FQuality,
       Layout = FLayout]() mutable {
        return EncodedBand(std::move(Rows), Width, Bands, Quality, *Layout);
      },
      [this](const std::string& Band) { WriteBand(Band); });
    FRows.clear();
  }

  // Bands after the first follow a restart marker, numbered 0 to 7 in turn.
  void WriteBand(const std::string& Band)
  {
    if (FWritten > 0)
      Write(std::string{'\xFF', static_cast<char>(0xD0 + (FWritten - 1) % 8)});
    Write(Band);
    ++FWritten;
  }

  void Write(const std::string& Bytes) { WriteBytes(FDescriptor, Bytes); }

  int FDescriptor;
  int FWidth;
  int FHeight;
  int FBands;
  int FQuality;
  std::shared_ptr<const TJpegLayout> FLayout; // shared with the bands compressing
  int FBandRows;
  std::vector<unsigned char> FRows; // the band being gathered
  int FWritten = 0;                 // bands written
  TOrderedTasks<std::string> FCompressing;
};

} // namespace

bool WritesJpeg(const VImage& Image)
{
  const VipsInterpretation Space = Image.interpretation();
  return Image.format() == VIPS_FORMAT_UCHAR && Image.coding() == VIPS_CODING_NONE
         && ((Image.bands() == 1 && Space == VIPS_INTERPRETATION_B_W)
             || (Image.bands() == 3 && Space == VIPS_INTERPRETATION_sRGB))
         && Image.width() <= MaxSide && Image.height() <= MaxSide;
}

void WriteJpeg(const VImage& Image, int Quality, int Descriptor)
{
  TJpegSink Sink(Image, Quality, Descriptor);
  SinkRows(Image, Sink);
}

} // namespace unslant
