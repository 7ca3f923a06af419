#pragma once
// Alignment of text lines inside a label's box.
namespace eng {
enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Center, Bottom };
}  // namespace eng
