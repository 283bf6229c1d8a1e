// The convert command: the main dialog's button asks for a bitmap file,
// checks it with the portable decoder, converts it to its character picture
// and writes the text beside it.
// Failures are not caught here: they leave the handler and the layer's
// window procedure reports them (a file error with the cause's text naming
// the output file, a bitmap that cannot be read naming the chosen file,
// memory running out), while the dialog stays open for the next attempt.
#include <string>

#include "app/convert_dlg.h"
#include "platform/same_file_name.h"
#include "input/bitmap_raster.h"
#include "platform/output_path.h"
#include "core/render.h"
#include "platform/text_file.h"
#include "platform/ansi_code_page.h"
#include "platform/framework/exception.h"
#include "platform/framework/file_dialog.h"
#include "platform/framework/layer_ids.h"

namespace {

// "位图文件(*.bmp)|*.bmp||" in code page 936: the one filter, *.bmp, shown as
// "bitmap file". Held as bytes so that the text does not depend on the
// compiler's or the build machine's character set.
constexpr char kBitmapFilter[] =
    "\xCE\xBB\xCD\xBC\xCE\xC4\xBC\xFE"
    "(*.bmp)|*.bmp||";

}  // namespace

void CConvertDlg::OnConvert() {
  // No default extension, no initial name; only an existing file can be
  // confirmed. No parent: the layer makes the main window the owner.
  CFileDialog dialog(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kBitmapFilter,
                     nullptr);
  if (dialog.DoModal() != IDOK) return;

  const std::string chosen_path = dialog.GetPathName();
  // What the tool refuses never reaches the system's loader, which would
  // draw it as black, as garbage or as a placeholder and report success.
  tessark::ActiveBitmapCheck()(chosen_path);
  // Holds the bitmap, the window's DC and the memory DC; an exception on
  // the way out gives them back in the same order as Release.
  tessark::BitmapRaster raster = tessark::LoadBitmapRaster(chosen_path, m_hWnd);
  // The whole text exists before any file is touched.
  const std::string text = tessark::RenderCharPicture(raster);
  const std::string file_name = dialog.GetFileName();
  const std::string file_title = dialog.GetFileTitle();
  const std::string output_path = tessark::MakeOutputPath(chosen_path, file_name, file_title);
  // A chosen file named *.txt would be replaced by its own picture.
  if (tessark::SameFileName(output_path, chosen_path, &tessark::IsAnsiLeadByte)) {
    throw CNamedFileException(IDS_LAYER_OUTPUT_IS_INPUT, chosen_path);
  }
  tessark::WriteTextFile(output_path, text);
  raster.Release();
}
