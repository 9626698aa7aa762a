// A GUI skin: the colours every kind of control draws its shapes with, and the font its controls
// write with. Colour blocks are plain bytes (red, green, blue); a set holds one colour per vertex
// of a quad or outline (top-left, top-right, bottom-right, bottom-left).
#pragma once

#include <IKVRObject.h>

inline constexpr IID IID_IKVRGUISkin = {0xAE7E74D7, 0x03AD, 0x454D, {0x83, 0xF1, 0x82, 0x3F, 0x4F, 0xD5, 0xC9, 0x0B}};

struct ColourSet {
  uint8_t rgb[4][3];
};
// The first set while the control is enabled, the second while it is disabled.
struct ColourPair {
  ColourSet enabled;
  ColourSet disabled;
};
// Normal, disabled, hovered, pressed, released.
struct ColourStates {
  ColourSet sets[5];
};

struct WindowColours {
  ColourPair body, border, title;  // the border pair also colours the resize grip
};
struct ButtonColours {
  ColourStates body, border;
};
struct ScrollBarColours {
  ColourPair bar, frame;
};
struct ListBoxColours {
  ColourPair background, frame, itemFrame;
  ColourStates item, itemOutline;
  ColourSet selected;
};
struct CheckBoxColours {
  ColourPair background, frame, box, boxOutline, tick;
};
struct ProgressBarColours {
  ColourPair background, frame, fill;
};
struct EditColours {
  ColourPair background, frame, caret, caretOutline;
};

static_assert(sizeof(ColourSet) == 12 && sizeof(ColourPair) == 24 && sizeof(ColourStates) == 60,
              "skin blocks are packed bytes");
static_assert(sizeof(WindowColours) + sizeof(ButtonColours) + sizeof(ScrollBarColours) + sizeof(ListBoxColours) +
                      sizeof(CheckBoxColours) + sizeof(ProgressBarColours) + sizeof(EditColours) ==
                  732,
              "the seven sections are 732 bytes");

struct IKVRGUISkin : public IKVRObject {
  virtual HRESULT SetWindowColours(const WindowColours* colours) = 0;
  virtual HRESULT SetButtonColours(const ButtonColours* colours) = 0;
  virtual HRESULT SetScrollBarColours(const ScrollBarColours* colours) = 0;
  virtual HRESULT SetListBoxColours(const ListBoxColours* colours) = 0;
  virtual HRESULT SetCheckBoxColours(const CheckBoxColours* colours) = 0;
  virtual HRESULT SetProgressBarColours(const ProgressBarColours* colours) = 0;
  virtual HRESULT SetEditColours(const EditColours* colours) = 0;
  // A font loaded under that name, or none (with the font manager's warning); always S_OK.
  virtual HRESULT SetFont(const char* fontName) = 0;
};
