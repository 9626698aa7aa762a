#include "C_KMD_FileFormat.h"

#include <new>
#include <vector>

#include "FileTransfer.h"
#include "kmd_mesh_builder.h"
#include "plugin_state.h"
#include "reader_support.h"

namespace {

// 64 MiB of text is a mesh of about a million vertices, far above anything the engine draws.
constexpr SizeLimit kLimit = {size_t{64} << 20, "KMD Loader"};

}  // namespace

C_KMD_FileFormat::~C_KMD_FileFormat() { ForgetHandler(PluginState().kmd, this); }

// Nothing is logged but a file above the size limit: a kmd file that does not load only gives E_FAIL.
HRESULT C_KMD_FileFormat::Load(IFile* file, IFileTransfer** out) {
  if (file == nullptr || out == nullptr) return E_POINTER;
  try {
    std::vector<char> text;
    if (!ReadWholeFile(file, kLimit, logger_, &text)) return E_FAIL;
    ItemPtr<CFMesh> mesh(new CFMesh());
    ItemPtr<CFMaterial> material(new CFMaterial());
    if (!ParseKmd(text.data(), text.size(), mesh.get(), material.get())) return E_FAIL;
    ItemPtr<FileTransfer> transfer(new FileTransfer());
    transfer->SetName("kmd");
    transfer->AddItem("", RESOURCE_KIND_MESH, mesh.release());
    transfer->AddItem("", RESOURCE_KIND_MATERIAL, material.release());
    *out = transfer.release();
    return S_OK;
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
}
