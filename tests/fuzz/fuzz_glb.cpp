// Model loader on arbitrary bytes. Input starting with the GLB magic is loaded as it is;
// anything else is taken as a JSON text, a zero byte and BIN data, and wrapped in a valid
// container first, so the fuzzer spends its time on documents rather than on headers.
// Every index the loader hands out must be inside its list.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "gfx/glb_loader.h"

namespace {

void require(bool ok) {
    if (!ok) std::abort();
}

void putU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> wrap(const uint8_t* data, size_t size) {
    const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    const size_t jsonSize = zero ? static_cast<size_t>(zero - data) : size;
    const size_t binAt = zero ? jsonSize + 1 : size;
    std::vector<uint8_t> out;
    putU32(out, 0x46546C67);
    putU32(out, 2);
    putU32(out, 0);
    putU32(out, static_cast<uint32_t>(jsonSize));
    putU32(out, 0x4E4F534A);
    out.insert(out.end(), data, data + jsonSize);
    putU32(out, static_cast<uint32_t>(size - binAt));
    putU32(out, 0x004E4942);
    out.insert(out.end(), data + binAt, data + size);
    return out;
}

bool inList(int32_t i, size_t n) { return i >= 0 && static_cast<size_t>(i) < n; }

void checkModel(const GModel& m) {
    require(!m.materials.empty());
    for (const std::vector<GPrimitive>& mesh : m.meshes) {
        for (const GPrimitive& p : mesh) {
            require(inList(p.material, m.materials.size()));
            require(p.indices.size() % 3 == 0);
            for (uint32_t i : p.indices) require(i < p.vertices.size());
        }
    }
    for (const GNode& n : m.nodes) {
        require(n.mesh == -1 || inList(n.mesh, m.meshes.size()));
        require(n.skin == -1 || inList(n.skin, m.skins.size()));
        require(n.parent == -1 || inList(n.parent, m.nodes.size()));
        for (int32_t c : n.children) require(inList(c, m.nodes.size()));
    }
    for (const GSkin& s : m.skins) {
        require(s.inverseBind.size() == s.joints.size());
        for (int32_t j : s.joints) require(j == -1 || inList(j, m.nodes.size()));
    }
    for (int32_t r : m.roots) require(inList(r, m.nodes.size()));
    // Every walk down the children ends: following parents never comes back round.
    for (size_t k = 0; k < m.nodes.size(); ++k) {
        int32_t p = m.nodes[k].parent;
        for (size_t steps = 0; p != -1; ++steps, p = m.nodes[static_cast<size_t>(p)].parent)
            require(steps < m.nodes.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    GModel model;
    std::string err;
    if (size >= 4 && std::memcmp(data, "glTF", 4) == 0) {
        if (loadGlbData(data, size, model, err)) checkModel(model);
    } else {
        const std::vector<uint8_t> file = wrap(data, size);
        require(loadGlbData(file.data(), file.size(), model, err));
        checkModel(model);
    }
    return 0;
}
