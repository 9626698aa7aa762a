// Draw-call and frame overhead of the Direct3D 9 layer against bare GL doing the same work: the same
// triangles with the same states (depth test, culling, blending toggled, the texture factor added)
// drawn into the window, and a frame that clears colour and depth and presents. Both sides end
// every iteration with glFinish, so the software rasterizer's deferred work is inside the time.
// Each benchmark runs in a process of its own (the program starts itself once per benchmark and
// run), so neither side inherits the other's heap; the runs alternate between the sides and the
// ratios are printed per run with their median and spread. KVR_BENCH_RUNS sets the number of
// runs (default 5). On Mesa's software GL both sides run with the layer's heap settings
// (KvrD3D9SettleHeapForSoftwareGl); KVR_D3D9_DEFAULT_HEAP=1 turns them off on both.
// Run: SDL_VIDEODRIVER=offscreen build/bench/bench_d3d9
#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <kvr_win32_host.h>

#include <kvr_d3d9_host.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../bench_process.h"

namespace {

// Each DrawCalls iteration issues this many draws, and items processed is reported as iterations
// times this count.
constexpr int kDraws = 10000;

// A pre-transformed vertex of 28 bytes: position and rhw take 16 bytes, the colour sits at offset
// 16 and u, v at offset 20. Both the Direct3D declaration and the GL attribute pointers hard-code
// these offsets, so reordering the fields breaks both sides.
struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

SDL_Window* MakeWindow(int w, int h) {
  // With neither DISPLAY nor SDL_VIDEODRIVER set, the offscreen driver is chosen so the benchmark
  // runs headless. The variable must be set before SDL_InitSubSystem reads it.
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  KvrPrepareDeviceWindow();
  return SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

struct Direct3DScene {
  SDL_Window* window = nullptr;
  HWND hwnd = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVertexDeclaration9* decl = nullptr;
  PFNGLFINISHPROC finish = nullptr;
  explicit Direct3DScene(int w, int h) {
    window = MakeWindow(w, h);
    hwnd = KvrCreateWindowHandle(window, WS_OVERLAPPEDWINDOW);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = (UINT)w;
    pp.BackBufferHeight = (UINT)h;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = hwnd;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24X8;
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    // The process exits on failure. In a child this means no kvr_time line is printed, so RunAlone
    // returns -1 and the parent prints "did not run" and fails.
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK) {
      std::fprintf(stderr, "no device\n");
      std::exit(1);
    }
    // The offsets 0, 16 and 20 match Vertex; POSITIONT with FLOAT4 takes x, y, z and rhw as
    // screen-space values.
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
    device->CreateVertexDeclaration(elements, &decl);
    // An 8x8 texture with one level whose contents are never written; only the cost of sampling it
    // matters.
    device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
    // The layer's context is current on this thread.
    finish = reinterpret_cast<PFNGLFINISHPROC>(SDL_GL_GetProcAddress("glFinish"));
  }
  // Texture and declaration bindings are cleared before those objects are released. The device is
  // released before the Direct3D object, and the window handle before the SDL window it was made
  // from.
  ~Direct3DScene() {
    device->SetTexture(0, nullptr);
    device->SetVertexDeclaration(nullptr);
    texture->Release();
    decl->Release();
    device->Release();
    d3d->Release();
    KvrDestroyWindowHandle(hwnd);
    SDL_DestroyWindow(window);
  }
};

// The same work in bare GL: the same window with its depth buffer, a texture, one program, a
// streamed vertex buffer.
struct GlScene {
// Each GL entry point used is listed once here and expanded twice: into members initialised to
// nullptr, and into loads of "gl" plus the name. Adding a call therefore only needs a new entry
// here.
#define KVR_BENCH_GL(X)                                                                                             \
  X(PFNGLCLEARPROC, Clear) X(PFNGLCLEARCOLORPROC, ClearColor) X(PFNGLCLEARDEPTHPROC, ClearDepth)                    \
  X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable) X(PFNGLDEPTHFUNCPROC, DepthFunc)                          \
  X(PFNGLCULLFACEPROC, CullFace) X(PFNGLGETSTRINGPROC, GetString)                                                   \
  X(PFNGLBLENDFUNCPROC, BlendFunc) X(PFNGLGENBUFFERSPROC, GenBuffers) X(PFNGLBINDBUFFERPROC, BindBuffer)              \
  X(PFNGLBUFFERDATAPROC, BufferData) X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                     \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray) X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                   \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray) X(PFNGLDRAWARRAYSPROC, DrawArrays)                     \
  X(PFNGLCREATESHADERPROC, CreateShader) X(PFNGLSHADERSOURCEPROC, ShaderSource)                                       \
  X(PFNGLCOMPILESHADERPROC, CompileShader) X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                   \
  X(PFNGLATTACHSHADERPROC, AttachShader) X(PFNGLLINKPROGRAMPROC, LinkProgram) X(PFNGLUSEPROGRAMPROC, UseProgram)      \
  X(PFNGLBINDATTRIBLOCATIONPROC, BindAttribLocation) X(PFNGLGENTEXTURESPROC, GenTextures)                             \
  X(PFNGLBINDTEXTUREPROC, BindTexture) X(PFNGLTEXIMAGE2DPROC, TexImage2D) X(PFNGLTEXPARAMETERIPROC, TexParameteri)    \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation) X(PFNGLUNIFORM4FPROC, Uniform4f) X(PFNGLFINISHPROC, Finish)      \
  X(PFNGLVIEWPORTPROC, Viewport)
#define KVR_BENCH_MEMBER(type, name) type name = nullptr;
  KVR_BENCH_GL(KVR_BENCH_MEMBER)
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLint factor = -1;
  GlScene(int w, int h) {
    window = MakeWindow(w, h);
    // These attributes apply to the next context created, so they must precede
    // SDL_GL_CreateContext.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    context = SDL_GL_CreateContext(window);
    if (!context) {
      std::fprintf(stderr, "no GL context: %s\n", SDL_GetError());
      std::exit(1);
    }
    SDL_GL_MakeCurrent(window, context);
    // A swap interval of 0 keeps SwapWindow from waiting for vertical sync, matching
    // D3DPRESENT_INTERVAL_IMMEDIATE on the Direct3D side.
    SDL_GL_SetSwapInterval(0);
#define KVR_BENCH_LOAD(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    // The pointers are fetched only after the context is current. GetString, used on the next
    // line, is one of them, so the heap call must come after this load.
    KVR_BENCH_GL(KVR_BENCH_LOAD)
    KvrD3D9SettleHeapForSoftwareGl(reinterpret_cast<const char*>(GetString(GL_RENDERER)));
    // Maps pixel coordinates to clip space and ignores rhw. For x = 0 and width 800: (0 + 0.5) * 2
    // / 800 - 1 = -0.99875. Depth 0.5 in [0, 1] becomes 0.0 in [-1, 1].
    const char* vs =
        "#version 330 core\nin vec4 p; in vec4 c; in vec2 t; out vec4 vc; out vec2 vt; uniform vec4 size;\n"
        "void main() { gl_Position = vec4((p.x + 0.5) * 2.0 / size.x - 1.0, (p.y + 0.5) * 2.0 / size.y - 1.0, p.z * 2.0 - 1.0, 1.0);"
        " vc = c; vt = t; }\n";
    // Computes factor + texture * colour, clamped to [0, 1]. This is what D3DTOP_MULTIPLYADD gives
    // with arg0 TFACTOR, arg1 TEXTURE and arg2 DIFFUSE as set in DrawCallsDirect3D.
    const char* fs =
        "#version 330 core\nin vec4 vc; in vec2 vt; uniform sampler2D s; uniform vec4 factor; out vec4 o;\n"
        "void main() { o = clamp(factor + texture(s, vt) * vc, 0.0, 1.0); }\n";
    GLuint v = CreateShader(GL_VERTEX_SHADER), f = CreateShader(GL_FRAGMENT_SHADER);
    ShaderSource(v, 1, &vs, nullptr);
    ShaderSource(f, 1, &fs, nullptr);
    CompileShader(v);
    CompileShader(f);
    GLuint program = CreateProgram();
    AttachShader(program, v);
    AttachShader(program, f);
    // Attribute locations take effect only at link, so these calls must precede LinkProgram.
    // Locations 0, 1 and 2 are the indices used by VertexAttribPointer below.
    BindAttribLocation(program, 0, "p");
    BindAttribLocation(program, 1, "c");
    BindAttribLocation(program, 2, "t");
    LinkProgram(program);
    UseProgram(program);
    // The size uniform is set once, while the program is in use; it never changes after this.
    Uniform4f(GetUniformLocation(program, "size"), (float)w, (float)h, 0, 0);
    factor = GetUniformLocation(program, "factor");
    GLuint vao, vbo, tex;
    GenVertexArrays(1, &vao);
    BindVertexArray(vao);
    GenBuffers(1, &vbo);
    BindBuffer(GL_ARRAY_BUFFER, vbo);
    VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    // A size of GL_BGRA reads the D3DCOLOR bytes in memory order (B, G, R, A) and normalises them.
    // The shader then sees the same RGBA as the Direct3D layer.
    VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
    VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(20));
    for (GLuint i = 0; i < 3; ++i) EnableVertexAttribArray(i);
    GenTextures(1, &tex);
    BindTexture(GL_TEXTURE_2D, tex);
    // Null data leaves the storage undefined, like the Direct3D texture. The minifying filter is
    // set to GL_NEAREST because the default uses mipmaps, and with only level 0 the texture would
    // be incomplete.
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Viewport(0, 0, w, h);
  }
  // The program, buffer, vertex array and texture are not deleted one by one; they go away with
  // the context.
  ~GlScene() {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
  }
};

// Writes two triangles covering an 8x8-pixel square on a 10-pixel grid that is 60 cells wide and
// 50 high, wrapping every 3000 draws. For i = 125: x = 5 * 10 = 50, y = 2 * 10 = 20.
void Quad(Vertex* v, int i) {
  const float x = (float)(i % 60) * 10, y = (float)((i / 60) % 50) * 10;
  const Vertex q[6] = {{x, y, 0.5f, 1, 0xFFFFFFFF, 0, 0},         {x + 8, y, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                       {x, y + 8, 0.5f, 1, 0xFFFFFFFF, 0, 1},     {x + 8, y, 0.5f, 1, 0xFFFFFFFF, 1, 0},
                       {x + 8, y + 8, 0.5f, 1, 0xFFFFFFFF, 1, 1}, {x, y + 8, 0.5f, 1, 0xFFFFFFFF, 0, 1}};
  for (int k = 0; k < 6; ++k) v[k] = q[k];
}

void DrawCallsDirect3D(benchmark::State& state) {
  Direct3DScene scene(800, 600);
  IDirect3DDevice9* d = scene.device;
  // Declaration, texture, stage and blend-function states are set once. Inside the loop only the
  // texture factor and blend enable change, so every draw carries exactly two state changes.
  d->SetVertexDeclaration(scene.decl);
  d->SetTexture(0, scene.texture);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MULTIPLYADD);
  d->SetTextureStageState(0, D3DTSS_COLORARG0, D3DTA_TFACTOR);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Vertex v[6];
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      // The low byte of a D3DCOLOR is blue. For i = 300 the factor is 44, which matches the
      // bare-GL uniform's blue of 44 / 255 ≈ 0.17.
      d->SetRenderState(D3DRS_TEXTUREFACTOR, (D3DCOLOR)(i & 0xFF));
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      Quad(v, i);
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
    }
    // Present, then glFinish on the layer's context, so the frame's deferred work falls inside the
    // timed iteration.
    d->Present(nullptr, nullptr, nullptr, nullptr);
    scene.finish();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

// The layer's defaults for the states it does not set: depth test LESSEQUAL with writes, back
// faces culled (the quads face the viewer on both sides).
void DrawCallsBareGl(benchmark::State& state) {
  GlScene gl(800, 600);
  gl.Enable(GL_DEPTH_TEST);
  gl.DepthFunc(GL_LEQUAL);
  gl.Enable(GL_CULL_FACE);
  gl.CullFace(GL_BACK);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Vertex v[6];
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      gl.Uniform4f(gl.factor, 0, 0, (i & 0xFF) / 255.0f, 0);
      (i & 1) ? gl.Enable(GL_BLEND) : gl.Disable(GL_BLEND);
      Quad(v, i);
      // Re-specifies the whole 168-byte buffer (6 × 28) for every draw, as DrawPrimitiveUP hands
      // over fresh client memory each time.
      gl.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
      gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    SDL_GL_SwapWindow(gl.window);
    gl.Finish();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void FrameDirect3D(benchmark::State& state) {
  Direct3DScene scene(800, 600);
  for (auto _ : state) {
    // Colour 0xFF102030, depth 1.0 and stencil 0.
    scene.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    scene.device->Present(nullptr, nullptr, nullptr, nullptr);
    scene.finish();
  }
}

void FrameBareGl(benchmark::State& state) {
  GlScene gl(800, 600);
  for (auto _ : state) {
    // 0x10, 0x20 and 0x30 divided by 255 give about 0.06, 0.12 and 0.19, the Direct3D side's clear
    // colour.
    gl.ClearColor(0.06f, 0.12f, 0.19f, 1.0f);
    gl.ClearDepth(1.0);
    // The window's depth buffer has stencil bits (the same window as the layer's); clearing them
    // with the depth makes the clear one full write.
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SDL_GL_SwapWindow(gl.window);
    gl.Finish();
  }
}

// Units only change the console display; TimeReporter prints nanoseconds whatever the unit.
BENCHMARK(DrawCallsDirect3D)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DrawCallsBareGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(FrameDirect3D)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(FrameBareGl)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv) {
  using namespace bench_process;
  std::string options;
  // In a child this runs the one filtered benchmark and returns here. Otherwise options holds the
  // quoted command-line arguments, passed on to every child.
  if (RunIfChild(&argc, argv, &options)) return 0;
  const int runs = Runs();
  const char* pairs[2][2] = {{"DrawCallsDirect3D", "DrawCallsBareGl"}, {"FrameDirect3D", "FrameBareGl"}};
  // The goals are only printed next to each median, never compared.
  const double goals[2] = {1.3, 1.6};
  for (int p = 0; p < 2; ++p) {
    std::vector<double> ours, peer, ratios;
    for (int r = 0; r < runs; ++r) {
      // Each run starts the layer's benchmark and then its bare-GL peer, so the two sides
      // alternate across runs.
      ours.push_back(RunAlone(argv[0], pairs[p][0], options));
      peer.push_back(RunAlone(argv[0], pairs[p][1], options));
      if (ours.back() < 0 || peer.back() < 0) {
        std::fprintf(stderr, "%s or %s did not run\n", pairs[p][0], pairs[p][1]);
        return 1;
      }
      // A ratio above 1 means the layer is slower; 13 ms against 10 ms gives 1.30.
      ratios.push_back(ours.back() / peer.back());
    }
    for (int r = 0; r < runs; ++r)
      std::printf("run %d: %s %.1f us, %s %.1f us, ratio %.2f\n", r + 1, pairs[p][0], ours[r] / 1e3, pairs[p][1],
                  peer[r] / 1e3, ratios[r]);
    // This is the median of the per-run ratios, not the ratio of the median times. Times are
    // converted from ns to µs.
    std::printf("%s / %s = %.2f median (runs %.2f .. %.2f; %s %.1f .. %.1f us, %s %.1f .. %.1f us) (goal %.2f)\n",
                pairs[p][0], pairs[p][1], Median(ratios), *std::min_element(ratios.begin(), ratios.end()),
                *std::max_element(ratios.begin(), ratios.end()), pairs[p][0],
                *std::min_element(ours.begin(), ours.end()) / 1e3, *std::max_element(ours.begin(), ours.end()) / 1e3,
                pairs[p][1], *std::min_element(peer.begin(), peer.end()) / 1e3,
                *std::max_element(peer.begin(), peer.end()) / 1e3, goals[p]);
  }
  benchmark::Shutdown();
  return 0;
}
