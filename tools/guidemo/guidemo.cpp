// guidemo: one GUI window with a button and, beside it, a list box, through the real engine core
// and its plugins. Drag the window by its title bar, resize it at the bottom-right grip, close it
// with its close button; each click of the button writes "clicked btn_ok" to the log (guidemo.log
// in the working directory). Hover, click, scroll and step (Up, Down, Page Up, Page Down, Home,
// End, the wheel) through the list box's twelve items. The font comes from data.zip in the
// working directory when it is there.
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

#include "demo_entry.h"

namespace {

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

int main() {
  return RunDemo("guidemo", "KivarEngine GUI demo", "guidemo.log", {OnCreate, OnUpdate, OnDraw, OnDestroy}, &g_engine);
}
