// Reads a single-file glTF 2.0 model (GLB) into a GModel. Only the container check fails a
// load; missing or malformed members fall back to defaults. Nothing the document says can
// make the loader read outside the file: accessors and views that reach past the BIN data
// are skipped, attributes shorter than POSITION are treated as missing, and references to
// nodes, meshes, skins or materials that do not exist (or that would make the node tree
// loop) are dropped. Needs no GPU: the fuzz target builds this file on its own.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/json.h"
#include "gfx/records/glb_model.h"

inline constexpr const char* kNotGlbError = "not a GLB file";
inline constexpr const char* kGlbJsonPastEndError = "GLB JSON chunk runs past the end of the file";

// The parsed JSON chunk and the BIN chunk data every buffer view refers to.
struct GlbDocument {
    JVal json;
    const uint8_t* bin = nullptr;
    size_t binSize = 0;
};

// Components per element of an accessor type: "SCALAR" 1, "VEC2" 2, "VEC3" 3, "VEC4" 4,
// "MAT4" 16, anything else 0.
int componentCount(std::string_view type);

// The elements of accessor `index` as floats (element i, component j at i * components + j)
// and the accessor's component count. Integer data keeps its integer value. False, with
// `out` empty, when the accessor does not exist or any of its bytes lie outside the BIN data.
bool readAccessor(const GlbDocument& doc, int index, std::vector<float>& out, int& components);
// The elements of accessor `index` as tightly packed indices (unsigned 16-bit by default).
// False, with `out` empty, as for readAccessor.
bool readIndices(const GlbDocument& doc, int index, std::vector<uint32_t>& out);

// Node names as the game looks them up: '.', '/', ':', '[' and ']' removed, blanks to '_'.
std::string cleanNodeName(std::string_view name);

// Loads a GLB held in memory into `model` (cleared first). False with kNotGlbError when the
// data is shorter than 20 bytes or lacks the magic, or kGlbJsonPastEndError when the JSON
// chunk's length runs past the end of the data.
bool loadGlbData(const uint8_t* data, size_t size, GModel& model, std::string& err);
// The embedded model whose name ends the path ("assets/summit.glb", or the same with '\\').
// A name that is not embedded fails like a bad container.
bool loadGlb(std::string_view path, GModel& model, std::string& err);
