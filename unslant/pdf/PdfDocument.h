// SPDX-License-Identifier: MIT
#pragma once

// A PDF opened with qpdf: its pages' facts, each page's input for the detector, its pages
// turned by wrapping their content in a transform, and the file written again with every
// stream as it was. One thread at a time: detection's own threads get self-contained jobs.

#include "PdfGeometry.h"
#include "PdfImage.h"

#include <cstdint>
#include <memory>
#include <string>

namespace unslant::pdf {

// A page as it is displayed.
struct TPageGeometry {
  TBox Visible;          // CropBox within MediaBox, in user space units
  int Rotate = 0;        // 0, 90, 180 or 270: clockwise on screen
  double UserUnit = 1.0; // a user space unit in 1/72 inch
  // The displayed size in 1/72 inch: /Rotate and /UserUnit applied.
  [[nodiscard]] double DisplayedWidth() const;
  [[nodiscard]] double DisplayedHeight() const;
};

// What a page gives the detector.
enum class TPageKind : std::uint8_t {
  Blank,    // paints nothing: not decoded, not rendered
  Image,    // its one image, decoded
  Rendered, // anything else, rendered
};

// A page's detection work, made from the document and done on any thread.
struct TDetectionJob {
  int Index = 0;
  TPageKind Kind = TPageKind::Blank;
  TImageData Image; // Kind == Image
  TLinear Grid;     // Kind == Image: how the image's pixels lie on screen
  double XDpi = 0;  // Kind == Image: its pixels an inch along its rows and its columns, as
  double YDpi = 0;  //   placed on the page
  TPageGeometry Geometry;
  [[nodiscard]] std::size_t Bytes() const { return Image.Raw.size() + Image.Jbig2Globals.size(); }
};

class TPdfDocument {
public:
  // Throws TPdfError: not a PDF qpdf can read, a user password set ("PDF is encrypted: a
  // password is needed"), or damage that lost a page, an image or a page's content.
  explicit TPdfDocument(const std::string& Path);
  ~TPdfDocument();
  TPdfDocument(const TPdfDocument&) = delete;
  TPdfDocument& operator=(const TPdfDocument&) = delete;

  [[nodiscard]] const std::string& Path() const;
  [[nodiscard]] int PageCount() const;
  [[nodiscard]] TPageGeometry Geometry(int Index) const;
  // Whether qpdf repaired damage on the way so far (the caller says so once).
  [[nodiscard]] bool Repaired() const;

  // Page Index's work for the detector, with its image's bytes where it is one image that
  // decodes within Limits; without ReadImage, the page's facts alone, its image not read (a page
  // turned by a given angle, never detected).
  [[nodiscard]] TDetectionJob DetectionJob(int Index, const TDecodeLimits& Limits, bool ReadImage = true);

  // Page Index drawn turned clockwise on screen by ClockwiseDeg about the centre of its
  // visible box, over its visible box filled with Background (AARRGGBB; drawn opaque). Its
  // content streams, images, size and boxes stay as they were; 0 leaves the page untouched.
  void Turn(int Index, double ClockwiseDeg, std::uint32_t Background);

  // A PDF file of page Index alone, as Turn would leave it, for rendering: what the page draws
  // (its content and resources, its visible box as its MediaBox, /Rotate, the document's
  // optional content), without its annotations or /UserUnit, its streams as they are stored.
  // The page in the document stays as it is.
  [[nodiscard]] std::string PageAlone(int Index, double ClockwiseDeg, std::uint32_t Background);

  // The document to Descriptor (left open), streams as they were read, object streams,
  // metadata and encryption kept. Throws TPdfError (damage found while writing that lost a
  // page's content or an image: the output is not to be kept) or std::system_error.
  void Write(int Descriptor);

private:
  // Throws TPdfError where a page's content or an image is gone (or cannot be read whole, with
  // ReadStreams).
  void CheckPages(bool ReadStreams);

  struct TState;
  std::unique_ptr<TState> FState;
};

} // namespace unslant::pdf
