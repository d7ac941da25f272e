/*
 * Holds layers by name, each owning a tree of items whose switching and showing is counted as well
 * as stored. Parents own their children through unique pointers, while a child keeps a plain
 * pointer back and its own position, from which the walk to the next sibling works. Replacing a
 * root or clearing the layers therefore invalidates the item pointers handed out before.
 */
#include "nuvra/modules/RecordingLayerContext.h"

namespace nuvra::modules {

RecordingLayerItem::RecordingLayerItem(const QString& name, bool on) : on(on), description{name} {}

void RecordingLayerItem::setOn(bool value)
{
    on = value;
    ++switchCount;
}

nuvra::layer::ILayerItem* RecordingLayerItem::getFirstChild()
{
    return children.empty() ? nullptr : children.front().get();
}

nuvra::layer::ILayerItem* RecordingLayerItem::getNextSibling()
{
    // A root has no parent and so no siblings; of three children, index 2 is the last, since 2 + 1
    // reaches the size.
    if (!parent || indexInParent + 1 >= parent->children.size()) return nullptr;
    return parent->children[indexInParent + 1].get();
}

RecordingLayerItem& RecordingLayerItem::addChild(const QString& name, bool childOn)
{
    auto item = std::make_unique<RecordingLayerItem>(name, childOn);
    item->parent = this;
    // Taken before the push, so the size is the new child's position.
    item->indexInParent = children.size();
    children.push_back(std::move(item));
    return *children.back();
}

RecordingLayerItem* RecordingLayerItem::child(const QString& childName) const
{
    for (const auto& c : children)
        if (c->name() == childName) return c.get();
    return nullptr;
}

void RecordingLayer::show(bool on)
{
    visible = on;
    ++showCount;
}

RecordingLayerItem& RecordingLayer::setRoot(const QString& name, bool on)
{
    root = std::make_unique<RecordingLayerItem>(name, on);
    return *root;
}

RecordingLayerContext::RecordingLayerContext() { addSampleLayers(); }

nuvra::layer::ILayer* RecordingLayerContext::findLayer(const QString& displayName)
{
    return layer(displayName);
}

RecordingLayer& RecordingLayerContext::addLayer(const QString& name)
{
    // A known name returns its existing layer with tree and counters untouched.
    for (auto& [n, l] : layers)
        if (n == name) return *l;
    layers.emplace_back(name, std::make_unique<RecordingLayer>());
    return *layers.back().second;
}

RecordingLayer* RecordingLayerContext::layer(const QString& name) const
{
    for (const auto& [n, l] : layers)
        if (n == name) return l.get();
    return nullptr;
}

void RecordingLayerContext::addSampleLayers()
{
    addLayer(QStringLiteral("Imagery"));
    // Calling this again builds the Terrain tree anew in the same layer.
    RecordingLayerItem& root = addLayer(QStringLiteral("Terrain")).setRoot(QStringLiteral("Terrain"), true);
    root.addChild(QStringLiteral("A"), true);
    root.addChild(QStringLiteral("3D Buildings"), true).addChild(QStringLiteral("C"), true);
    root.addChild(QStringLiteral("B"), false);
}

} // namespace nuvra::modules
