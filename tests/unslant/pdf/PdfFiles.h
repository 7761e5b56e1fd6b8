// SPDX-License-Identifier: MIT
#pragma once

// PDF files made and read by the tests through qpdf, behind an interface without qpdf's types
// (its headers are read as C++17 only: see unslant/pdf/CMakeLists.txt). Objects are named by
// their references as PDF text ("12 0 R"), so dictionaries given as text can point at them.

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fixtures::pdf {

class TPdfMaker {
public:
  TPdfMaker();
  ~TPdfMaker();
  TPdfMaker(const TPdfMaker&) = delete;
  TPdfMaker& operator=(const TPdfMaker&) = delete;

  // A stream of Data, already coded as Dictionary (PDF text) says; its reference.
  std::string Stream(const std::string& Dictionary, const std::string& Data);
  std::string Image(const std::string& Keys, int Width, int Height, const std::string& Data);
  // The stream's dictionary replaced (to point at the stream itself, say).
  void Replace(const std::string& Stream, const std::string& Dictionary);

  // A page of Width x Height points (Extra: more keys, PDF text) drawing Content with the
  // XObjects by name, and the font /F1 (Helvetica).
  void AddPage(const std::string& Content, const std::map<std::string, std::string>& XObjects, double Width,
               double Height, const std::string& Extra = "");

  // Page Index's reference.
  std::string Page(int Index);
  // An indirect object of Text (PDF), its reference.
  std::string Object(const std::string& Text);
  // Key of the document catalog, of the document information dictionary, of page Index set to
  // Value (PDF text).
  void SetCatalog(const std::string& Key, const std::string& Value);
  void SetInfo(const std::string& Key, const std::string& Value);
  void SetPage(int Index, const std::string& Key, const std::string& Value);
  // Key of the page tree's root, which its pages inherit, set to Value (PDF text).
  void SetPageTree(const std::string& Key, const std::string& Value);

  // The file, with a user and an owner password where Owner is given.
  void Write(const std::filesystem::path& Path, const char* User = nullptr, const char* Owner = nullptr);
  // The file with its objects in object streams.
  void WriteCompact(const std::filesystem::path& Path);

private:
  struct TState;
  std::unique_ptr<TState> FState;
};

// Every image stream the pages draw from (through their forms too), as stored: filters,
// parameters and bytes, the bytes of a JBIG2Globals stream too.
[[nodiscard]] std::vector<std::string> ImageStreams(const std::filesystem::path& Path);

// Page Index's /Contents: its stream's bytes as stored, or the PDF text of what it is.
[[nodiscard]] std::string ContentOf(const std::filesystem::path& Path, int Index);

// What a writer must keep of a file besides its pages' content: the document information, the
// XMP metadata, the outline, the page labels, the first page's annotations, the form's fields,
// whether objects are in object streams.
struct TDocumentFacts {
  std::string Title;
  std::string Metadata;
  std::vector<std::string> Outline;
  std::string PageLabels;
  std::vector<std::string> Annotations;
  std::vector<std::string> Fields;
  bool ObjectStreams = false;
};

inline bool operator==(const TDocumentFacts& A, const TDocumentFacts& B)
{
  return A.Title == B.Title && A.Metadata == B.Metadata && A.Outline == B.Outline && A.PageLabels == B.PageLabels
         && A.Annotations == B.Annotations && A.Fields == B.Fields && A.ObjectStreams == B.ObjectStreams;
}
[[nodiscard]] TDocumentFacts DocumentFactsOf(const std::filesystem::path& Path);

// Page Index's boxes, /Rotate and /UserUnit, as PDF text.
[[nodiscard]] std::string PageBoxes(const std::filesystem::path& Path, int Index);

struct TEncryption {
  bool Encrypted = false;
  bool OwnerPasswordMatched = false; // opened with no password
};
[[nodiscard]] TEncryption EncryptionOf(const std::filesystem::path& Path);

// The content of a page that draws its image /Im0 over the whole page of Width x Height points.
inline std::string WholePage(double Width, double Height)
{
  return "q " + std::to_string(Width) + " 0 0 " + std::to_string(Height) + " 0 0 cm /Im0 Do Q";
}

} // namespace fixtures::pdf
