/*
 * Takes a mapping file from a path to a filled document: the path is opened onto a stream, the
 * stream's buffer is viewed in place, and a MappingReader made for that one read parses the view.
 * The path and stream routes both end in ReadMappingText, so the document is emptied in one place,
 * whichever way the text came. VAREZ::Read is the path route with no report.
 */
#include "mapfile/reading.h"

#include "mapfile/document_access.h"
#include "mapfile/mapping_reader.h"

namespace varez::mapfile {

std::string_view StreamText(roz_iefstream& stream) {
  return stream.rdbuf()->view();
}

EQV_RM_RetVal ReadMappingStream(VAREZ& document, roz_iefstream& stream,
                                ReadReport* report) {
  const std::string_view text = StreamText(stream);
  return ReadMappingText(document, text.data(), text.size(), report);
}

std::string OpenFailureReason(EQV_File_RetVal result) {
  switch (result) {
    case EQV_File_Success:
      return std::string();
    case EQV_File_CannotOpen:
      return "cannot open the file";
    case EQV_File_NoKey:
      return "the file is encrypted under a key that is not configured";
    case EQV_File_Damaged:
      return "the encrypted file is damaged: it does not decrypt";
    default:
      return "cannot open the file (error " +
             std::to_string(static_cast<int>(result)) + ")";
  }
}

}  // namespace varez::mapfile

namespace varez {

EQV_RM_RetVal ReadMappingText(VAREZ& document, const char* text,
                              std::size_t size, ReadReport* report) {
  detail::DocumentAccess::FactoryList(document).clear();
  detail::DocumentAccess::Dictionary(document).clear();
  mapfile::MappingReader reader(document);
  return reader.Read(std::string_view(text, size), report);
}

EQV_RM_RetVal ReadMappingFile(VAREZ& document, char* path, bool encrypted,
                              ReadReport* report) {
  roz_iefstream stream;
  const EQV_File_RetVal opened =
      QV_OpenFile(path, EQV_OpenFile_Read, stream, encrypted);
  // Returning here leaves the document's old content in place, since it is emptied only once there
  // is text to read.
  if (opened != EQV_File_Success) {
    if (report) {
      report->result = EQV_RM_Failure;
      report->open_result = opened;
      report->line = 0;
      report->reason = mapfile::OpenFailureReason(opened);
    }
    return EQV_RM_Failure;
  }
  const EQV_RM_RetVal result =
      mapfile::ReadMappingStream(document, stream, report);
  // The close must follow the read, because the reader works on a view into this stream's buffer.
  QV_CloseFile(stream);
  return result;
}

}  // namespace varez

EQV_RM_RetVal VAREZ::Read(char* path, bool encrypted) {
  return varez::ReadMappingFile(*this, path, encrypted, nullptr);
}
