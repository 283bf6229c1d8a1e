/*
 * Finds a message's handler by walking the linked tables from the object's own class towards the
 * root, then calls it on that object.
 */
#include "platform/framework/message_map.h"

namespace tessark {

namespace {

bool Takes(const MessageMapEntry& entry, UINT message, WPARAM wparam) {
  if (entry.message != message) return false;
  switch (entry.kind) {
    case EntryKind::kMessage:
      return true;
    case EntryKind::kCommand:
      // Codes above 1 are control notifications such as EN_CHANGE, which must not trigger a
      // command with the same number.
      return LOWORD(wparam) == entry.id && HIWORD(wparam) <= 1;
    case EntryKind::kNotification:
      return LOWORD(wparam) == entry.id && HIWORD(wparam) == entry.code;
  }
  return false;
}

}  // namespace

const MessageMapEntry* FindEntry(const MessageMap* map, UINT message, WPARAM wparam) {
  // A class's whole table is searched before its base's, so a derived entry hides the base's one.
  for (; map != nullptr; map = map->base) {
    for (const MessageMapEntry& entry : map->entries) {
      if (Takes(entry, message, wparam)) return &entry;
    }
  }
  return nullptr;
}

}  // namespace tessark

constinit const tessark::MessageMap CCmdTarget::kMessageMap{nullptr, {}};

bool CCmdTarget::DispatchToMap(UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  const tessark::MessageMapEntry* entry = tessark::FindEntry(GetMessageMap(), message, wparam);
  if (entry == nullptr) return false;
  // Assigned only when an entry matched; otherwise the caller's value stays.
  result = entry->call(*this, wparam, lparam);
  return true;
}
