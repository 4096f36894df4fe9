/*
 * Builds an export piece by piece: every step lets the encoder append to text_, then Append()
 * hands that text to the file. Open() has to succeed first, because it makes the encoder the other
 * steps use.
 */
#include "daviderez/core/overlay_export.h"

#include "common/core/utf8_text.h"

namespace daviderez {

using common::Status;

Status OverlayExportWriter::Open(const std::string& path) {
  Status opened = file_.Open(path);
  if (!opened.ok()) return opened;
  symbols_written_ = 0;
  encoder_ = MakeExportEncoder(format_);
  encoder_->AppendHead(text_);
  return Append();
}

Status OverlayExportWriter::BeginOverlay(std::string_view source_name) {
  encoder_->AppendOverlayBegin(text_, common::FileNameAsUtf8(source_name));
  return Append();
}

Status OverlayExportWriter::Write(const PlacedSymbol& symbol) {
  encoder_->AppendSymbol(text_, symbol);
  Status appended = Append();
  // Counts only symbols the file took, not those merely encoded.
  if (appended.ok()) ++symbols_written_;
  return appended;
}

Status OverlayExportWriter::EndOverlay() {
  encoder_->AppendOverlayEnd(text_);
  return Append();
}

Status OverlayExportWriter::Commit() {
  encoder_->AppendTail(text_);
  Status appended = Append();
  if (!appended.ok()) return appended;
  return file_.Commit();
}

Status OverlayExportWriter::Append() {
  if (text_.empty()) return Status::Ok();
  Status appended = file_.Append(text_);
  // Emptied on failure too, so a refused piece is not sent again with the next.
  text_.clear();
  return appended;
}

}  // namespace daviderez
