/*
 * Zeroes the outputs first, then reads the item count, the number to create (the list's count
 * capped at INT32_MAX, or else the count of that kind) and the item array.
 */
#include "transfer_selection.h"

#include <algorithm>
#include <climits>

HRESULT SelectTransferItems(IFileTransfer* transfer, const ItemIndexList* list, ResourceKind kind,
                            int32_t* itemCount, int32_t* count, FileTransferItem** items) {
  *itemCount = 0;
  *count = 0;
  *items = nullptr;
  HRESULT hr = transfer->GetCount(itemCount);
  if (FAILED(hr)) return hr;
  if (list) {
    *count = static_cast<int32_t>(std::min<uint32_t>(list->count, INT32_MAX));
  } else if (FAILED(hr = transfer->GetKindCount(kind, count))) {
    return hr;
  }
  return transfer->GetItems(items);
}
