<VehicleFile>
	<VersionNumber>1.000000</VersionNumber>
	<Type>0</Type>
	<ModelName>jeep.pob</ModelName>
	<WeaponCount>1</WeaponCount>
	<Weapon WeaponType = "0" WeaponFilename = "m16.gun"/>
	<BodyMass>1200</BodyMass>
	<WheelMass>20</WheelMass>
	<SuspensionStrength>115</SuspensionStrength>
	<Acceleration>1.2</Acceleration>
	<Deacceleration>0.6</Deacceleration>
	<TopSpeed>3.5</TopSpeed>
	<TurningSpeed>0.436332</TurningSpeed>
</VehicleFile>
