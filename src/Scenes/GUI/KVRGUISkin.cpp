/*
 * Holds one colour set per control kind and a GUI font, which controls read when they colour their
 * vertices. Each Set*Colours call copies a whole structure. SetDefaultColours builds all seven
 * structures from fixed values and passes them through those setters. CopyColoursFrom copies the
 * seven sets from another skin but not its font. The font reference is released before a new one
 * is taken, and again when the skin is destroyed.
 */
#include "KVRGUISkin.h"

#include "../FontManager.h"

namespace KVR_Scenes {

namespace {

// One colour (0xRRGGBB) on all four corners.
ColourSet Solid(uint32_t rgb) {
  ColourSet set;
  // Each of the four corners gets the same three bytes, so 0x102030 gives 0x10, 0x20 and 0x30 in
  // channels 0, 1 and 2.
  for (auto& corner : set.rgb) {
    corner[0] = static_cast<uint8_t>(rgb >> 16);
    corner[1] = static_cast<uint8_t>(rgb >> 8);
    corner[2] = static_cast<uint8_t>(rgb);
  }
  return set;
}

// Both halves of the pair get the same colour, so the enabled and disabled looks match.
ColourPair SolidPair(uint32_t rgb) { return {Solid(rgb), Solid(rgb)}; }

ColourStates States(uint32_t normal, uint32_t disabled, uint32_t hovered, uint32_t pressed, uint32_t released) {
  // The five sets follow the argument order.
  return {{Solid(normal), Solid(disabled), Solid(hovered), Solid(pressed), Solid(released)}};
}

}  // namespace

KVRGUISkin::KVRGUISkin(const char* name) : KVRObjectImpl(name, OBJECT_TYPE_GUI_SKIN) {}

KVRGUISkin::~KVRGUISkin() { ReleaseAndClear(font); }

HRESULT KVRGUISkin::SetName(const char* name) {
  (void)name;
  return S_OK;
}

HRESULT KVRGUISkin::SetWindowColours(const WindowColours* colours) {
  if (colours == nullptr) return E_POINTER;
  windowColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetButtonColours(const ButtonColours* colours) {
  if (colours == nullptr) return E_POINTER;
  buttonColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetScrollBarColours(const ScrollBarColours* colours) {
  if (colours == nullptr) return E_POINTER;
  scrollBarColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetListBoxColours(const ListBoxColours* colours) {
  if (colours == nullptr) return E_POINTER;
  listBoxColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetCheckBoxColours(const CheckBoxColours* colours) {
  if (colours == nullptr) return E_POINTER;
  checkBoxColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetProgressBarColours(const ProgressBarColours* colours) {
  if (colours == nullptr) return E_POINTER;
  progressBarColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetEditColours(const EditColours* colours) {
  if (colours == nullptr) return E_POINTER;
  editColours = *colours;
  return S_OK;
}

HRESULT KVRGUISkin::SetFont(const char* fontName) {
  // The old reference is released first, and a null name is passed on as an empty string.
  ReleaseAndClear(font);
  font = FontManager::GetInstance()->Get(fontName != nullptr ? fontName : "");
  return S_OK;
}

void KVRGUISkin::SetDefaultColours() {
  // Each brace list fills its structure in member order, so the progress bar's three pairs are its
  // background, frame and fill.
  const WindowColours window = {SolidPair(0x9696B4), SolidPair(0x55556E), SolidPair(0xFFAA00)};
  const ButtonColours button = {States(0x787896, 0x787896, 0x9696B4, 0xFF5000, 0x787896),
                                States(0x464664, 0x464664, 0x464664, 0x464664, 0x464664)};
  const ScrollBarColours scrollBar = {SolidPair(0xC8C8FA), SolidPair(0x55556E)};
  const ListBoxColours listBox = {SolidPair(0x9696B4),
                                  SolidPair(0x55556E),
                                  SolidPair(0xFFAA00),
                                  States(0xC8C8FA, 0xC8C8FA, 0x9696B4, 0x464664, 0xC8C8FA),
                                  States(0xC8C8FA, 0xC8C8FA, 0x464664, 0x464664, 0xC8C8FA),
                                  Solid(0x464664)};
  const CheckBoxColours checkBox = {SolidPair(0xC8C8FA), SolidPair(0x55556E), SolidPair(0xC8C8FA),
                                    SolidPair(0xFFAA00), SolidPair(0xFF5000)};
  const ProgressBarColours progressBar = {SolidPair(0xC8C8FA), SolidPair(0x55556E), SolidPair(0xFF5000)};
  const EditColours edit = {SolidPair(0xC8C8FA), SolidPair(0x55556E), SolidPair(0xC8C8FA), SolidPair(0x9696B4)};
  // The setters copy, so these locals may go out of scope. Every pointer is non-null, so none of
  // the setters returns E_POINTER.
  SetWindowColours(&window);
  SetButtonColours(&button);
  SetScrollBarColours(&scrollBar);
  SetListBoxColours(&listBox);
  SetCheckBoxColours(&checkBox);
  SetProgressBarColours(&progressBar);
  SetEditColours(&edit);
}

void KVRGUISkin::CopyColoursFrom(const KVRGUISkin& other) {
  // The skin's font and name are left as they are.
  windowColours = other.windowColours;
  buttonColours = other.buttonColours;
  scrollBarColours = other.scrollBarColours;
  listBoxColours = other.listBoxColours;
  checkBoxColours = other.checkBoxColours;
  progressBarColours = other.progressBarColours;
  editColours = other.editColours;
}

}  // namespace KVR_Scenes
