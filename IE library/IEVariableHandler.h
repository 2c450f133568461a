#pragma once

// A view that shows a program variable takes part in the window's view and
// variable walks by deriving publicly from this interface as well as from
// BView. The framework only passes the variable and its text through.
class IEVariableHandler {
public:
	virtual ~IEVariableHandler();

	virtual void SetVariable(void* variable, const char* text);
	// Tells whether the bound variable and the view differ; nothing in the
	// framework asks it.
	virtual bool IsModified() const;
	virtual void UpdateView();
	virtual void UpdateVariable();

protected:
	void* fVariable = nullptr;
	const char* fVariableText = nullptr;
};
