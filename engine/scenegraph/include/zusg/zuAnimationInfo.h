// Animation tokens and the animation information object of ZUB files: the
// transform sources of a file's animations listed by the names of the
// transforms they drive, so that references to them resolve across files.
#pragma once

#include <zusg/zuTransformSource.h>

namespace Qel::Core {
class zuDirectory;
}

namespace Qel::Sg {

class zuNode;

class zuAnimationToken : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuAnimationToken)
public:
    // Never null: a token without a name reads as "".
    const char* getTransformName() const { return _transformName.c_str(); }
    void setTransformName(const char* name) { _transformName = name; }
    zuTransformSource* getSource() const { return _source; }
    void setSource(zuTransformSource* s) { _source = s; }

    ZU_FIELD_HANDLE(String, transformName);
    ZU_FIELD_HANDLE(ObjectRef, source);

protected:
    Qel::Core::zuStringRef _transformName;
    zuSmartPointer<zuTransformSource> _source;
};

class zuAnimationTokenList : public Qel::Core::zuTObjectList<zuAnimationToken> {
    ZU_DECLARE_CLASS(zuAnimationTokenList)
};

// `_data` stays sorted by transform name, byte-wise (unsigned), one token
// per name.
class zuAnimationInfo : public Qel::Core::zuInfo {
    ZU_DECLARE_CLASS(zuAnimationInfo)
public:
    // Inserts in name order; false (list unchanged) when a token of that
    // name is already there or the token is null.
    bool addToken(zuAnimationToken* token);
    bool addToken(const char* name, zuTransformSource* source);
    zuAnimationToken* getToken(unsigned int i) const;
    int getTokenCount() const { return _data->getCount(); }
    zuAnimationTokenList* getTokenList() const { return _data; }
    // Binary search by name; null when no token has that name.
    zuTransformSource* getSource(const char* name) const;

    zuObject* resolve(const char* name) override;
    // For the first token whose source is `object`, adds an external entry
    // for it under the token's name; false when no token holds it.
    bool attemptResolve(Qel::Core::zuDirectory* directory, void* object) override;

    // Gives each transform at or below `node` the source of its name's
    // token, or removes its source when there is none. Failure for a null
    // node. Each source cleared is reported as a warning.
    Qel::Core::zuResult patchAnimation(zuNode* node);

    // Byte-wise comparison of two tokens' names as unsigned characters:
    // -1, 0 or 1.
    static int compareTokenFunction(const void* a, const void* b);

    // Tokens read from a file are put back in name order, duplicates after
    // the first dropped.
    void postFileRead() override;

    ZU_FIELD_HANDLE(ObjectRef, data);

protected:
    zuSmartPointer<zuAnimationTokenList> _data;
};

} // namespace Qel::Sg
