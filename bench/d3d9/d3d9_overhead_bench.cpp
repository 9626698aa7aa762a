// Draw-call and frame overhead of the Direct3D 9 layer, each against GL loops doing the same
// work on the same kind of context: "Direct" renders into textures and blits at the end of the
// frame as the layer must (targets stored top-down), "Bare" renders into the window.
// Run: SDL_VIDEODRIVER=offscreen build/bin/bench_d3d9
#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <d3d9.h>
#include <kvr_win32_host.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

constexpr int kDraws = 10000;

struct Vertex {
  float x, y, z, rhw;
  D3DCOLOR color;
  float u, v;
};

SDL_Window* MakeWindow(int w, int h) {
  if (!std::getenv("DISPLAY") && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
  SDL_InitSubSystem(SDL_INIT_VIDEO);
  return SDL_CreateWindow("bench", 0, 0, w, h, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
}

struct Direct3DScene {
  SDL_Window* window = nullptr;
  HWND hwnd = nullptr;
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  IDirect3DTexture9* texture = nullptr;
  IDirect3DVertexDeclaration9* decl = nullptr;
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
    if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, hwnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK) {
      std::fprintf(stderr, "no device\n");
      std::exit(1);
    }
    const D3DVERTEXELEMENT9 elements[] = {{0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITIONT, 0},
                                          {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                                          {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0}, D3DDECL_END()};
    device->CreateVertexDeclaration(elements, &decl);
    device->CreateTexture(8, 8, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr);
  }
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

// The same work in GL: a context, a texture, one program, a streamed vertex buffer.
struct GlScene {
#define KVR_BENCH_GL(X)                                                                                             \
  X(PFNGLCLEARPROC, Clear) X(PFNGLCLEARCOLORPROC, ClearColor) X(PFNGLENABLEPROC, Enable) X(PFNGLDISABLEPROC, Disable) \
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
  X(PFNGLVIEWPORTPROC, Viewport) X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                                     \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer) X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)                 \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)
#define KVR_BENCH_MEMBER(type, name) type name = nullptr;
  KVR_BENCH_GL(KVR_BENCH_MEMBER)
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  GLint factor = -1;
  GLuint fbo = 0;
  int width, height;
  // offscreen: draw into a colour and depth texture and blit to the window at the end of the
  // frame, as the layer does (targets stored top-down); otherwise into the window directly.
  GlScene(int w, int h, bool offscreen) : width(w), height(h) {
    window = MakeWindow(w, h);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    context = SDL_GL_CreateContext(window);
    SDL_GL_MakeCurrent(window, context);
    SDL_GL_SetSwapInterval(0);
#define KVR_BENCH_LOAD(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    KVR_BENCH_GL(KVR_BENCH_LOAD)
    const char* vs =
        "#version 330 core\nin vec4 p; in vec4 c; in vec2 t; out vec4 vc; out vec2 vt; uniform vec4 size;\n"
        "void main() { gl_Position = vec4((p.x + 0.5) * 2.0 / size.x - 1.0, (p.y + 0.5) * 2.0 / size.y - 1.0, p.z * 2.0 - 1.0, 1.0);"
        " vc = c; vt = t; }\n";
    const char* fs =
        "#version 330 core\nin vec4 vc; in vec2 vt; uniform sampler2D s; uniform vec4 factor; out vec4 o;\n"
        "void main() { o = clamp(texture(s, vt) * vc + factor, 0.0, 1.0); }\n";
    GLuint v = CreateShader(GL_VERTEX_SHADER), f = CreateShader(GL_FRAGMENT_SHADER);
    ShaderSource(v, 1, &vs, nullptr);
    ShaderSource(f, 1, &fs, nullptr);
    CompileShader(v);
    CompileShader(f);
    GLuint program = CreateProgram();
    AttachShader(program, v);
    AttachShader(program, f);
    BindAttribLocation(program, 0, "p");
    BindAttribLocation(program, 1, "c");
    BindAttribLocation(program, 2, "t");
    LinkProgram(program);
    UseProgram(program);
    Uniform4f(GetUniformLocation(program, "size"), (float)w, (float)h, 0, 0);
    factor = GetUniformLocation(program, "factor");
    GLuint vao, vbo, tex;
    GenVertexArrays(1, &vao);
    BindVertexArray(vao);
    GenBuffers(1, &vbo);
    BindBuffer(GL_ARRAY_BUFFER, vbo);
    VertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    VertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex), reinterpret_cast<void*>(16));
    VertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(20));
    for (GLuint i = 0; i < 3; ++i) EnableVertexAttribArray(i);
    GenTextures(1, &tex);
    BindTexture(GL_TEXTURE_2D, tex);
    TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 8, 8, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    Viewport(0, 0, w, h);
    if (offscreen) {
      GLuint color, depth;
      GenTextures(1, &color);
      BindTexture(GL_TEXTURE_2D, color);
      TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
      GenTextures(1, &depth);
      BindTexture(GL_TEXTURE_2D, depth);
      TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
      TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, w, h, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
      GenFramebuffers(1, &fbo);
      BindFramebuffer(GL_FRAMEBUFFER, fbo);
      FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
      FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D, depth, 0);
      BindTexture(GL_TEXTURE_2D, tex);
    }
  }
  void Swap() {
    if (fbo) {
      BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
      BlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
      SDL_GL_SwapWindow(window);
      BindFramebuffer(GL_FRAMEBUFFER, fbo);
    } else {
      SDL_GL_SwapWindow(window);
    }
  }
  ~GlScene() {
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
  }
};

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
      d->SetRenderState(D3DRS_TEXTUREFACTOR, (D3DCOLOR)(i & 0xFF));
      d->SetRenderState(D3DRS_ALPHABLENDENABLE, i & 1);
      Quad(v, i);
      d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, v, sizeof(Vertex));
    }
    d->Present(nullptr, nullptr, nullptr, nullptr);  // flushes the queue like the GL loop's swap
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

void DrawCallsGl(benchmark::State& state, bool offscreen) {
  GlScene gl(800, 600, offscreen);
  gl.Enable(GL_DEPTH_TEST);
  gl.BlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  Vertex v[6];
  for (auto _ : state) {
    for (int i = 0; i < kDraws; ++i) {
      gl.Uniform4f(gl.factor, (i & 0xFF) / 255.0f, 0, 0, 0);
      (i & 1) ? gl.Enable(GL_BLEND) : gl.Disable(GL_BLEND);
      Quad(v, i);
      gl.BufferData(GL_ARRAY_BUFFER, sizeof v, v, GL_STREAM_DRAW);
      gl.DrawArrays(GL_TRIANGLES, 0, 6);
    }
    gl.Swap();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}
void DrawCallsDirectGl(benchmark::State& state) { DrawCallsGl(state, true); }
void DrawCallsBareGl(benchmark::State& state) { DrawCallsGl(state, false); }

void FrameDirect3D(benchmark::State& state) {
  Direct3DScene scene(800, 600);
  for (auto _ : state) {
    scene.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF102030, 1.0f, 0);
    scene.device->Present(nullptr, nullptr, nullptr, nullptr);
  }
}

void FrameGl(benchmark::State& state, bool offscreen) {
  GlScene gl(800, 600, offscreen);
  for (auto _ : state) {
    gl.ClearColor(0.06f, 0.12f, 0.19f, 1.0f);
    gl.Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    gl.Swap();
  }
}
void FrameDirectGl(benchmark::State& state) { FrameGl(state, true); }
void FrameBareGl(benchmark::State& state) { FrameGl(state, false); }

BENCHMARK(DrawCallsDirect3D)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DrawCallsDirectGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(DrawCallsBareGl)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(FrameDirect3D)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(FrameDirectGl)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(FrameBareGl)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

// Prints the layer / GL ratios after the usual table.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string name = run.benchmark_name();
      times[name.substr(0, name.find('/'))] = run.GetAdjustedRealTime();
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b, double goal) {
    if (reporter.times.count(a) && reporter.times.count(b))
      std::printf("%s / %s = %.2f (goal %.2f)\n", a, b, reporter.times[a] / reporter.times[b], goal);
  };
  ratio("DrawCallsDirect3D", "DrawCallsDirectGl", 1.3);
  ratio("DrawCallsDirect3D", "DrawCallsBareGl", 1.3);
  ratio("FrameDirect3D", "FrameDirectGl", 1.1);
  ratio("FrameDirect3D", "FrameBareGl", 1.1);
  benchmark::Shutdown();
  return 0;
}
