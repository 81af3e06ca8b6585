// The tracer's descriptor slots: their views, registers and bindings, and the defines the
// compute entry points are compiled with.
#include "gfx/dxr/dxr_slots.h"

namespace {

struct SlotName {
    RqView view;
    const char* resource;
    const char* define;
};

// In slot order.
const SlotName kSlots[kDxrSlotCount] = {
    {RqView::Structure, "StaticScene", "DXR_STATIC_SCENE"},
    {RqView::RawBuffer, "MergedVertices", "DXR_MERGED_VERTICES"},
    {RqView::RawBuffer, "MergedIndices", "DXR_MERGED_INDICES"},
    {RqView::RawBuffer, "SkinnedVertices", "DXR_SKINNED_VERTICES"},
    {RqView::StructuredBuffer, "StaticMaterials", "DXR_STATIC_MATERIALS"},
    {RqView::Texture, "DepthBits", "DXR_DEPTH_BITS"},
    {RqView::Texture, "NormalRough", "DXR_NORMAL_ROUGH"},
    {RqView::Structure, "MovingScene", "DXR_MOVING_SCENE"},
    {RqView::StructuredBuffer, "FrameMaterials", "DXR_FRAME_MATERIALS"},
    {RqView::StructuredBuffer, "TransformRows", "DXR_TRANSFORM_ROWS"},
    {RqView::TextureUav, "Occlusion", "DXR_OCCLUSION"},
    {RqView::TextureUav, "Reflection", "DXR_REFLECTION"},
    {RqView::RawBuffer, "SkinSource", "DXR_SKIN_SOURCE"},
    {RqView::StructuredBuffer, "SkinBones", "DXR_SKIN_BONES"},
    {RqView::RawBufferUav, "SkinOutput", "DXR_SKIN_OUTPUT"},
};

bool isUav(RqView v) { return v == RqView::TextureUav || v == RqView::RawBufferUav; }

// The end of the table that starts at `table`.
DxrSlot tableEnd(DxrSlot table) { return table == kDxrTraceTable ? kDxrSkinTable : kDxrSlotCount; }

// A slot's register: its place among the slots of its table with views of its side.
uint32_t slotRegister(DxrSlot s) {
    DxrSlot table = s < kDxrSkinTable ? kDxrTraceTable : kDxrSkinTable;
    uint32_t reg = 0;
    for (uint32_t k = table; k < s; ++k) reg += isUav(kSlots[k].view) == isUav(kSlots[s].view) ? 1 : 0;
    return reg;
}

}  // namespace

RqView dxrSlotView(DxrSlot s) { return kSlots[s].view; }

std::vector<RqRange> dxrTableRanges(DxrSlot table) {
    // A table's shader resources come first, then its unordered-access views.
    std::vector<RqRange> ranges;
    for (uint32_t k = table; k < tableEnd(table); ++k) {
        bool uav = isUav(kSlots[k].view);
        if (ranges.empty() || ranges.back().uav != uav) ranges.push_back({uav, 0, 0, 0});
        ranges.back().count += 1;
    }
    return ranges;
}

std::vector<DxrBinding> dxrBindings() {
    std::vector<DxrBinding> b;
    for (uint32_t k = 0; k < kDxrSlotCount; ++k)
        b.push_back({kSlots[k].define, kSlots[k].resource, kSlots[k].view,
                     rqViewBinding(kSlots[k].view, slotRegister(DxrSlot(k)))});
    b.push_back({"DXR_CONSTANTS", "DxrConstants", RqView::None, rqConstantBufferBinding(0)});
    b.push_back({"DXR_SCENE_TEXTURES", "SceneTextures", RqView::Texture, rqTextureUnit(0, 1)});
    return b;
}

std::string dxrSlotDefines() {
    std::string text;
    for (const DxrBinding& b : dxrBindings())
        text += std::string("#define ") + b.define + " " + std::to_string(b.binding) + "\n";
    return text;
}
