// An add-on that needs a function nobody defines: loading it must fail
// cleanly, since add-ons are bound at load time.

extern "C" int image_test_function_nobody_defines();

extern "C" int image_test_broken()
{
	return image_test_function_nobody_defines();
}
