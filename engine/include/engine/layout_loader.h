#pragma once
// Loading ".csb" layouts: each call builds a fresh node tree from the parsed
// (and cached) file. The root remembers its layout's timelines so that
// playTimeline(root, "show") works wherever the root has been added.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets.h"
#include "engine/layout_desc.h"
#include "engine/node.h"
#include "engine/render_list.h"
#include "engine/timeline.h"

namespace eng {

// The root of a loaded layout: an ordinary node (kind "node") anchored at its
// bottom left, sized to the layout's "size".
class LayoutRoot : public Node {
public:
    static RefPtr<LayoutRoot> create(std::string layoutName, std::shared_ptr<const TimelineSet> timelines);
    const std::string& layoutName() const { return layoutName_; }
    const std::shared_ptr<const TimelineSet>& timelines() const { return timelines_; }

protected:
    LayoutRoot(std::string layoutName, std::shared_ptr<const TimelineSet> timelines);

private:
    std::string layoutName_;
    std::shared_ptr<const TimelineSet> timelines_;
};

// Reads (once; cached by name) and builds a layout. Before building, the
// atlases the layout names are loaded into the frame cache, so frames resolve
// even after the cache was emptied. A missing image or frame is reported and
// its node is built without an image. Errors (unreadable, syntax, wrong
// content) are reported once and returned; `value` is then null.
Result<RefPtr<LayoutRoot>> loadLayout(std::string_view name);
// The timelines of a layout without building its nodes, for playing on a
// node that is not the layout's own root.
Result<std::shared_ptr<const TimelineSet>> loadTimelines(std::string_view name);
// Builds the node tree of a parsed layout (loads its atlases first).
RefPtr<LayoutRoot> buildLayout(const LayoutDesc& desc);
// The textures a layout's nodes show (frames, image files, bitmap-font
// pages), without building it: what to prefetch before the screen opens.
// Its atlases are loaded into the frame cache; only sizes are read.
std::vector<RefPtr<Texture>> layoutTextures(std::string_view name);
// Forgets parsed layouts (the next load reads the file again).
void clearLayoutCache();

}  // namespace eng
