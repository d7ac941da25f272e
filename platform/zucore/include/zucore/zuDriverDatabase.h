// The driver database: settings rules that depend on the device's
// capabilities and on user values, applied to a section of a registry.
//
// Text form (ours):
//   # or ; starts a comment line
//   key = value                 a property: the key gets the value
//   when <condition> {          a group: what it holds applies only when
//     ...                       the condition holds; groups nest
//   }
// Conditions:
//   always
//   capability <number or name> <op> <integer>
//       names: textureStages (8), vertexShaders (15), pixelShaders (16),
//       dot3 (17), cubeTextures (21), or the number of any capability query
//   parameter <name> <op> <value>
//       a user value set with setSubProperty (kind 10 int, 11 float,
//       12 bool); a parameter that is not set makes the condition false
//   op: == != < <= > >=
// Values of bool parameters compare as 1 and 0 ("true"/"false").
//
// The token stream: tokens of kind 0 (a group: its condition as name, its
// tokens as children) and kind 1 (a property: name and value), in file
// order. applySettings walks it, writing the properties that apply into
// the registry section, later ones replacing earlier ones.
#pragma once

#include <zucore/zuRegistry.h>
#include <zucore/zuVisualContext.h>

namespace Qel::Gfx {

class zuDriverToken : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuDriverToken)
public:
    enum Kind { kGroup = 0, kProperty = 1 };
    int getKind() const { return _kind; }
    const char* getName() const { return _name.c_str(); }
    const char* getValue() const { return _value.c_str(); }
    int getChildCount() const { return _children->getCount(); }
    zuDriverToken* getChild(int i) const { return static_cast<zuDriverToken*>(_children->get(i)); }
    ZU_FIELD_HANDLE(Int, kind);
    ZU_FIELD_HANDLE(String, name);
    ZU_FIELD_HANDLE(String, value);
    ZU_FIELD_HANDLE(ObjectRef, children);

protected:
    friend class zuDriverDatabase;
    int _kind;
    Qel::Core::zuStringRef _name;
    Qel::Core::zuStringRef _value;
    Qel::Core::zuSmartPointer<Qel::Core::zuObjectList> _children; // created
};

class zuDriverDatabase : public Qel::Core::zuObject {
    ZU_DECLARE_CLASS(zuDriverDatabase)
public:
    enum SubPropertyKind { kIntParameter = 10, kFloatParameter = 11, kBoolParameter = 12 };

    // The core's database (empty until something loads into it).
    static zuDriverDatabase* getGlobal();

    // Adds the tokens of `text` after the ones held. False (a report names
    // the source and line; nothing is added) when the text does not parse.
    bool load(const char* text, const char* sourceName = "");
    const char* getSourceName() const { return _sourceName.c_str(); }
    int getTokenCount() const { return _tokens->getCount(); }
    zuDriverToken* getToken(int i) const { return static_cast<zuDriverToken*>(_tokens->get(i)); }

    // A user value; false for another kind or a text that does not fit it.
    bool setSubProperty(int kind, const char* name, const char* text);
    bool getSubProperty(const char* name, int& kind, std::string& text) const;

    // Capabilities the conditions read (null: the default table).
    void setCapabilityManager(const zuCapabilityManager* m) { _capabilities = m; }
    const zuCapabilityManager* getCapabilityManager() const { return _capabilities; }

    // Whether a condition holds now (false, with a report, when it does not parse).
    bool evaluate(const char* condition) const;
    // Writes the properties that apply into `section` of `registry`; with
    // overwrite false, keys that exist already keep their values. Answers
    // how many keys were written.
    int applySettings(Qel::Core::zuRegistry* registry, int section, bool overwrite = true) const;

    ZU_FIELD_HANDLE(String, sourceName);
    ZU_FIELD_HANDLE(ObjectRef, tokens);
    ZU_FIELD_HANDLE(ObjectRef, parameterNames);
    ZU_FIELD_HANDLE(ObjectRef, parameterValues);
    ZU_FIELD_HANDLE(ObjectRef, parameterKinds);

protected:
    Qel::Core::zuStringRef _sourceName;
    Qel::Core::zuSmartPointer<Qel::Core::zuObjectList> _tokens;             // created
    Qel::Core::zuSmartPointer<Qel::Core::zuStringRefList> _parameterNames;  // created
    Qel::Core::zuSmartPointer<Qel::Core::zuStringRefList> _parameterValues; // created
    Qel::Core::zuSmartPointer<Qel::Core::zuIntList> _parameterKinds;        // created
    const zuCapabilityManager* _capabilities;                               // not persistent
};

} // namespace Qel::Gfx
