/*
 * Pushes the text through one short-lived CFile, which lets others open the file meanwhile.
 */
#include "platform/text_file.h"

#include "platform/file.h"

namespace tessark {

void WriteTextFile(std::string_view path, std::string_view text) {
  CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone);
  if (!text.empty()) file.Write(text.data(), text.size());
  file.Close();
}

}  // namespace tessark
