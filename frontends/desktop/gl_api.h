/*
 * Gives GL code the usual gl* names in one of two ways. Under Emscripten and Android they are the
 * functions of the system header, and load() has nothing to do. Elsewhere a single list of types
 * and names is expanded into function pointers: declared here, defined and looked up in
 * gl_api.cpp. The pointers start out null, so load() must have returned true before a gl* call is
 * made. A block of macros then sends the plain names to the pointers, except in the source that
 * defines MORLO_GL_API_DEFINITIONS.
 */
#pragma once
// The OpenGL ES 2.0 calls the desktop draws with, reached through pointers
// looked up once a context exists. The desktop game links no GL library:
// drawing with the software renderer (no GPU) never loads one. The browser
// and the phone always draw with GL and call it directly.
#include <string>

#if defined(__EMSCRIPTEN__) || defined(__ANDROID__)
#include <GLES2/gl2.h>
namespace desktop::gl {
// Keeps the signature of the pointer version, so that a caller such as GlDrawer::init() needs no
// platform test. The functions are linked in, so the lookup cannot fail and the error string is
// left as it was.
inline bool load(std::string&) { return true; }
}  // namespace desktop::gl
#else
#ifndef GL_GLES_PROTOTYPES
// With 0 the header leaves out the gl* prototypes but still defines the PFNGL...PROC types that
// the list below needs. It has to be set before the include to have an effect, and a value given
// on the compiler's command line wins.
#define GL_GLES_PROTOTYPES 0
#endif
#include <GLES2/gl2.h>

// X stands for a macro the user passes in: with MORLO_GL_DECLARE the entry for glClear becomes
// "extern PFNGLCLEARPROC glClear;". A new call needs an entry here and a #define in the block at
// the end, or code outside desktop::gl will not find its name. An entry also makes the call
// required, since load() fails on the first one the library lacks.
#define MORLO_GL_CALLS(X) \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture) \
    X(PFNGLATTACHSHADERPROC, glAttachShader) \
    X(PFNGLBINDBUFFERPROC, glBindBuffer) \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer) \
    X(PFNGLBINDTEXTUREPROC, glBindTexture) \
    X(PFNGLBLENDFUNCPROC, glBlendFunc) \
    X(PFNGLBUFFERDATAPROC, glBufferData) \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus) \
    X(PFNGLCLEARPROC, glClear) \
    X(PFNGLCLEARCOLORPROC, glClearColor) \
    X(PFNGLCOMPILESHADERPROC, glCompileShader) \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram) \
    X(PFNGLCREATESHADERPROC, glCreateShader) \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers) \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers) \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram) \
    X(PFNGLDELETESHADERPROC, glDeleteShader) \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures) \
    X(PFNGLDISABLEPROC, glDisable) \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements) \
    X(PFNGLENABLEPROC, glEnable) \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray) \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D) \
    X(PFNGLGENBUFFERSPROC, glGenBuffers) \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers) \
    X(PFNGLGENTEXTURESPROC, glGenTextures) \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation) \
    X(PFNGLGETERRORPROC, glGetError) \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv) \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv) \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog) \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv) \
    X(PFNGLGETSTRINGPROC, glGetString) \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation) \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram) \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei) \
    X(PFNGLREADPIXELSPROC, glReadPixels) \
    X(PFNGLSCISSORPROC, glScissor) \
    X(PFNGLSHADERSOURCEPROC, glShaderSource) \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D) \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri) \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D) \
    X(PFNGLUNIFORM1FPROC, glUniform1f) \
    X(PFNGLUNIFORM1IPROC, glUniform1i) \
    X(PFNGLUNIFORM4FPROC, glUniform4f) \
    X(PFNGLUSEPROGRAMPROC, glUseProgram) \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer) \
    X(PFNGLVIEWPORTPROC, glViewport)

namespace desktop::gl {

// Without extern, each source including this header would define its own pointers and the link
// would fail on duplicates.
#define MORLO_GL_DECLARE(type, name) extern type name;
// Being in a namespace, the pointers get C++ symbol names of their own and do not collide with the
// C functions of the same spelling in a GL library.
MORLO_GL_CALLS(MORLO_GL_DECLARE)
#undef MORLO_GL_DECLARE

// Looks every call up in the system's GL ES library (once). False with
// `error` naming what is missing.
bool load(std::string& error);

}  // namespace desktop::gl

// Code that includes this calls through the pointers under the usual names.
#ifndef MORLO_GL_API_DEFINITIONS
#define glActiveTexture ::desktop::gl::glActiveTexture
// A macro is not expanded again inside its own replacement, so the name is qualified once and
// stops there. In gl_api.cpp these macros would turn the pointer definitions into qualified names,
// which cannot introduce a new variable.
#define glAttachShader ::desktop::gl::glAttachShader
#define glBindBuffer ::desktop::gl::glBindBuffer
#define glBindFramebuffer ::desktop::gl::glBindFramebuffer
#define glBindTexture ::desktop::gl::glBindTexture
#define glBlendFunc ::desktop::gl::glBlendFunc
#define glBufferData ::desktop::gl::glBufferData
#define glCheckFramebufferStatus ::desktop::gl::glCheckFramebufferStatus
#define glClear ::desktop::gl::glClear
#define glClearColor ::desktop::gl::glClearColor
#define glCompileShader ::desktop::gl::glCompileShader
#define glCreateProgram ::desktop::gl::glCreateProgram
#define glCreateShader ::desktop::gl::glCreateShader
#define glDeleteBuffers ::desktop::gl::glDeleteBuffers
#define glDeleteFramebuffers ::desktop::gl::glDeleteFramebuffers
#define glDeleteProgram ::desktop::gl::glDeleteProgram
#define glDeleteShader ::desktop::gl::glDeleteShader
#define glDeleteTextures ::desktop::gl::glDeleteTextures
#define glDisable ::desktop::gl::glDisable
#define glDrawElements ::desktop::gl::glDrawElements
#define glEnable ::desktop::gl::glEnable
#define glEnableVertexAttribArray ::desktop::gl::glEnableVertexAttribArray
#define glFramebufferTexture2D ::desktop::gl::glFramebufferTexture2D
#define glGenBuffers ::desktop::gl::glGenBuffers
#define glGenFramebuffers ::desktop::gl::glGenFramebuffers
#define glGenTextures ::desktop::gl::glGenTextures
#define glGetAttribLocation ::desktop::gl::glGetAttribLocation
#define glGetError ::desktop::gl::glGetError
#define glGetIntegerv ::desktop::gl::glGetIntegerv
#define glGetProgramiv ::desktop::gl::glGetProgramiv
#define glGetShaderInfoLog ::desktop::gl::glGetShaderInfoLog
#define glGetShaderiv ::desktop::gl::glGetShaderiv
#define glGetString ::desktop::gl::glGetString
#define glGetUniformLocation ::desktop::gl::glGetUniformLocation
#define glLinkProgram ::desktop::gl::glLinkProgram
#define glPixelStorei ::desktop::gl::glPixelStorei
#define glReadPixels ::desktop::gl::glReadPixels
#define glScissor ::desktop::gl::glScissor
#define glShaderSource ::desktop::gl::glShaderSource
#define glTexImage2D ::desktop::gl::glTexImage2D
#define glTexParameteri ::desktop::gl::glTexParameteri
#define glTexSubImage2D ::desktop::gl::glTexSubImage2D
#define glUniform1f ::desktop::gl::glUniform1f
#define glUniform1i ::desktop::gl::glUniform1i
#define glUniform4f ::desktop::gl::glUniform4f
#define glUseProgram ::desktop::gl::glUseProgram
#define glVertexAttribPointer ::desktop::gl::glVertexAttribPointer
#define glViewport ::desktop::gl::glViewport
#endif
#endif
