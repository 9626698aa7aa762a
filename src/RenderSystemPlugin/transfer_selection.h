// The items that an operation creating renderer objects from a file transfer takes: those the
// index list names, or without a list every item of one kind.
#pragma once

#include <IFileTransfer.h>

#include "CKVRRenderer.h"

// Fills the transfer's item count, the number of objects to create and the item array; returns
// the failure of the first transfer call that fails.
HRESULT SelectTransferItems(IFileTransfer* transfer, const ItemIndexList* list, ResourceKind kind,
                            int32_t* itemCount, int32_t* count, FileTransferItem** items);
