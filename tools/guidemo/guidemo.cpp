// guidemo: one GUI window with a button and, beside it, a list box, through the real engine core
// and its plugins. Drag the window by its title bar, resize it at the bottom-right grip, close it
// with its close button; each click of the button writes "clicked btn_ok" to the log (guidemo.log
// in the working directory). Hover, click, scroll and step (Up, Down, Page Up, Page Down, Home,
// End, the wheel) through the list box's twelve items. The font comes from data.zip in the
// working directory when it is there. The demo's skin keeps every white text (caption, button,
// items in every state) at least 4.5:1 from what it is written on.
//
// Fixed layout, so scripted runs (KVR_SCRIPT, KVR_SCREENSHOT) can aim at it: the window is
// (100, 100)-(500, 400), the button (250, 250)-(350, 290) on screen, the close button
// (476, 104)-(496, 124); the list box "lst_demo" is (570, 100)-(770, 300), clear of the window
// even when it is dragged a little to the right, holding "item 1" to "item 12".
#include <IEngine.h>
#include <IInputSystem.h>
#include <IKVRGUIListBox.h>
#include <ISceneManagerFactory.h>

#include <string>

#include "command_line.h"
#include "demo_entry.h"

namespace {

constexpr char kUsage[] = "usage: guidemo   (no arguments; it logs to guidemo.log in the working folder)\n";

IEngine* g_engine = nullptr;
ILogger* g_logger = nullptr;
IInputSystem* g_input = nullptr;
IKVRGUIManager* g_gui = nullptr;

template <class Interface>
void SafeRelease(Interface*& pointer) {
  if (pointer != nullptr) pointer->Release();
  pointer = nullptr;
}

void OnOkClick(IEvent* event) {
  (void)event;
  g_logger->Write("clicked btn_ok", LOG_NOTICE);
}

ColourSet Solid(uint32_t rgb) {
  ColourSet set;
  for (auto& vertex : set.rgb) {
    vertex[0] = static_cast<uint8_t>(rgb >> 16);
    vertex[1] = static_cast<uint8_t>(rgb >> 8);
    vertex[2] = static_cast<uint8_t>(rgb);
  }
  return set;
}

ColourPair Pair(uint32_t rgb) { return {Solid(rgb), Solid(rgb)}; }

// Normal, disabled, hovered, pressed, released.
ColourStates States(uint32_t normal, uint32_t hovered, uint32_t pressed) {
  return {{Solid(normal), Solid(normal), Solid(hovered), Solid(pressed), Solid(normal)}};
}

// Dark shades under the white texts: the title bar 7.7:1, the buttons 10.4, 7.3 and 6.1:1
// (normal, hovered, pressed), the items 10.0, 13.3 and 17.4:1 (normal, hovered, selected).
void SkinDemo() {
  IKVRGUISkin* skin = nullptr;
  g_gui->GetSkin("default", &skin);
  if (skin == nullptr) return;
  const WindowColours window = {Pair(0x4B4B78), Pair(0x2A2A48), Pair(0x8A3C00)};
  const ButtonColours button = {States(0x3A3A6E, 0x505090, 0xB03A00), States(0x202040, 0x202040, 0x202040)};
  const ListBoxColours list = {Pair(0x4B4B78),
                               Pair(0x2A2A48),
                               Pair(0x8A3C00),
                               States(0x3C3C78, 0x2A2A5A, 0x16163A),
                               States(0x3C3C78, 0x16163A, 0x16163A),
                               Solid(0x16163A)};
  skin->SetWindowColours(&window);
  skin->SetButtonColours(&button);
  skin->SetListBoxColours(&list);
  SafeRelease(skin);
}

void BuildWindow() {
  const KVR_Scenes::Rect windowRect(100, 100, 500, 400);
  const KVR_Scenes::Rect buttonRect(150, 150, 250, 190);  // inside the window once included
  IKVRGUIWindow* window = nullptr;
  IKVRGUIButton* button = nullptr;
  g_gui->CreateWindow("win_demo", &windowRect, &window);
  g_gui->CreateButton("btn_ok", &buttonRect, &button);
  if (window == nullptr || button == nullptr) {
    g_logger->Write("guidemo: the GUI manager made no window or button.", LOG_ERROR);
  } else {
    window->SetCaption("KivarEngine GUI");
    button->SetCaption("OK");
    button->AddHandler(CONTROL_EVENT_CLICK, OnOkClick);
    window->Include(button);
  }
  SafeRelease(button);
  SafeRelease(window);
}

void BuildListBox() {
  const KVR_Scenes::Rect listRect(570, 100, 770, 300);
  IKVRGUIListBox* list = nullptr;
  g_gui->CreateListBox("lst_demo", &listRect, &list);
  if (list == nullptr) {
    g_logger->Write("guidemo: the GUI manager made no list box.", LOG_ERROR);
    return;
  }
  for (int i = 1; i <= 12; ++i) list->InsertItem(("item " + std::to_string(i)).c_str(), -1);
  SafeRelease(list);
}

void OnCreate() {
  g_engine->GetLogger(&g_logger);
  void* plugin = nullptr;
  g_engine->GetPlugin(&plugin, PLUGIN_KIND_INPUT, 0);
  g_input = static_cast<IInputSystem*>(plugin);
  if (g_input != nullptr) g_input->Acquire(1, 1, 0);  // the system's cursor stays visible
  plugin = nullptr;
  g_engine->GetPlugin(&plugin, PLUGIN_KIND_SCENES, 0);
  auto* factory = static_cast<ISceneManagerFactory*>(plugin);
  if (factory == nullptr || FAILED(factory->GetGUIManager(&g_gui))) {
    g_logger->Write("guidemo: no scenes plugin, nothing to show.", LOG_ERROR);
    g_engine->Quit();
    return;
  }
  IResourceManager* resources = nullptr;
  if (SUCCEEDED(factory->GetResourceManager(&resources)) &&
      SUCCEEDED(resources->Load("data.zip;DrunkC_18.kft", "fnt_gui", nullptr)))
    g_gui->SetFont("fnt_gui");
  SafeRelease(resources);
  SkinDemo();
  BuildWindow();
  BuildListBox();
}

void OnUpdate() {
  if (g_input != nullptr) g_input->Update();
  if (g_gui != nullptr) g_gui->Update(1.0f);
}

void OnDraw() {
  if (g_gui != nullptr) g_gui->Draw();
}

void OnDestroy() {
  SafeRelease(g_gui);
  if (g_input != nullptr) g_input->Unacquire();
  SafeRelease(g_input);
  SafeRelease(g_logger);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1)
    return kvr_tools::IsOption(argv[1]) ? kvr_tools::OptionNotTaken("guidemo", argv[1], kUsage) : kvr_tools::UsageError(kUsage);
  return RunDemo("guidemo", "KivarEngine GUI demo", "guidemo.log", {OnCreate, OnUpdate, OnDraw, OnDestroy}, &g_engine);
}
