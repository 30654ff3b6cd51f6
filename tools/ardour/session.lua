-- Read by the other scripts here through dofile: starts Ardour's dummy backend with the
-- given device ("Pink Noise", "Silence", ...) and makes a new session in folder, named veska.
function makeDummySession (folder, device)
	assert (folder, "no session folder given")
	local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
	assert (backend, "no dummy backend")
	backend:set_device_name (device)
	AudioEngine:start (false)
	assert (create_session (folder, "veska", 48000), "no session")
end
